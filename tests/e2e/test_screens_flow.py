"""The real game in a pseudo-terminal, read back through the harness's
terminal emulator: the first screens, the mode screen, the review list, the
help screen, the ways out on ESC, and the black-and-white colours.

Every run sends the game's standard error to a file of its own, which must
stay empty: the tests run where there is no sound device."""

import os
import re
import tempfile
import unittest

import harness
from harness import ENTER, ESC, UP

MENU_PROMPT = "When ready, press <O>ption change, <R>eview or <G>ame."
MODE_PROMPT = "Select new mode <E>xpert, <I>ntermediate, <B>eginner, or <RETURN>:"
TITLE = " " * 34 + "QUARNDELLIX                  Version 2.0"
PARAGRAPH_START = {
    "Expert": "You have selected the Expert mode, so you get no clues if you make a",
    "Intermediate": "In the Intermediate Mode, if you make a wrong selection, I will help",
    "Beginner": "In the Beginner Mode, if you make a wrong selection, I will help you",
}
BLUE, BLACK, WHITE = 1, 0, 7


class GameRun:
    """The game with these arguments, its standard error kept apart."""

    def __init__(self, test, *arguments, **session):
        """session: the Session's rows, cols, ignored and blocked."""
        handle, self.stderr_path = tempfile.mkstemp(prefix="quarndellix-stderr-")
        os.close(handle)
        test.addCleanup(os.unlink, self.stderr_path)
        argv = ["/bin/sh", "-c", 'exec "$0" "$@" 2>"$QUARNDELLIX_STDERR"',
                harness.binary("quarndellix"), *arguments]
        self.session = harness.Session(argv, env={"QUARNDELLIX_STDERR": self.stderr_path},
                                       **session)
        test.addCleanup(self.session.close)
        self.test = test

    def stderr(self):
        with open(self.stderr_path, "rb") as stream:
            return stream.read()

    def expect_exit_0(self):
        status = self.session.wait_exit(5.0)
        self.test.assertEqual(status, 0, self.session.dump())
        self.test.assertEqual(self.stderr(), b"")


def row(session, number):
    return session.row_text(number).rstrip()


def on_instructions(session):
    return row(session, 23) == MENU_PROMPT


def on_mode_screen(session):
    return row(session, 24) == MODE_PROMPT


def on_board(session):
    """The board drawn to the end of its first frame, whose last text is
    row 24's <ESC> to quit."""
    return session.row_text(22)[9:13] == "TIME" and session.row_text(24)[57:70] == "<ESC> to quit"


class FirstScreens(unittest.TestCase):
    def assert_mode_screen(self, s, mode):
        """The mode screen, mode selected, the cursor after its prompt."""
        self.assertEqual(row(s, 24), MODE_PROMPT)
        self.assertEqual(row(s, 22), mode + " Mode selected.")
        self.assertEqual(row(s, 1), " " * 19 + "Quarndellix Sequence Game")
        self.assertEqual(s.cursor(), (24, len(MODE_PROMPT) + 1, True))

    def test_starts_on_the_instructions_and_esc_leaves_them_in_place(self):
        run = GameRun(self)
        s = run.session
        def instructions(s):
            self.assertEqual(row(s, 23), MENU_PROMPT)
            self.assertEqual(row(s, 1), TITLE)
            self.assertEqual(row(s, 14), PARAGRAPH_START["Beginner"])
            self.assertEqual(s.cursor(), (23, 55, True))
            self.assertEqual(s.cell(3, 1), harness.Cell("T", WHITE, BLUE))
        s.expect(instructions)
        s.send(ESC)
        run.expect_exit_0()
        self.assertEqual(row(s, 23), MENU_PROMPT)
        self.assertEqual(row(s, 1), TITLE)

    def test_mode_change_returns_to_the_instructions_with_its_paragraph(self):
        run = GameRun(self)
        s = run.session
        s.wait_for(on_instructions)
        s.send("o")
        s.expect(lambda s: self.assert_mode_screen(s, "Beginner"))
        self.assertEqual(row(s, 1), " " * 19 + "Quarndellix Sequence Game")
        s.send("i")
        s.expect(lambda s: self.assert_mode_screen(s, "Intermediate"))
        s.send(UP + b"x")  # ignored
        s.send(ENTER)

        def intermediate(s):
            self.assertEqual(row(s, 23), MENU_PROMPT)
            self.assertEqual(row(s, 14), PARAGRAPH_START["Intermediate"])
            # The two-line paragraph moves the rows after it up by one.
            self.assertEqual(row(s, 18), "of the Bible. See attached README file for details.")
            self.assertEqual(s.cursor(), (23, 55, True))
        s.expect(intermediate)
        s.send("O")
        s.expect(lambda s: self.assert_mode_screen(s, "Intermediate"))
        s.send("E" + "\r")

        def expert(s):
            self.assertEqual(row(s, 23), MENU_PROMPT)
            self.assertEqual(row(s, 14), PARAGRAPH_START["Expert"])
            self.assertEqual(s.cell(14, 1).fg, 15)
            self.assertEqual(s.cell(19, 1).fg, WHITE)
            self.assertEqual(s.cursor(), (23, 55, True))
        s.expect(expert)
        s.send(ESC)
        run.expect_exit_0()

    def test_review_list_then_any_key_starts_the_game(self):
        run = GameRun(self)
        s = run.session
        s.wait_for(on_instructions)
        s.send("r")

        def review(s):
            self.assertIn("Press any key to begin game.", row(s, 20))
            self.assertEqual(row(s, 1)[:14], " OLD TESTAMENT")
            self.assertEqual(s.row_text(2)[:12], "  1.Genesis ")
            self.assertEqual(s.row_text(5)[40:54], " NEW TESTAMENT")
            self.assertEqual(s.row_text(14)[60:74], " 27.Revelation")
            self.assertEqual(s.cursor(), (20, 29, True))
        s.expect(review)
        s.send(ESC)  # a key like any other here

        def board(s):
            self.assertTrue(on_board(s))
            self.assertEqual(s.row_text(24)[9:22], "BEGINNER MODE")
            self.assertFalse(s.cursor()[2], "the cursor is hidden during a game")
        s.expect(board)
        self.assertIn(b"             Good Luck", s.raw_output, "shown before the board")
        s.send(ESC)
        s.wait_for("Quitting already? (Y/N):")
        s.send("y")
        run.expect_exit_0()

    def test_esc_on_the_mode_screen_ends_the_program_with_it_in_place(self):
        for arguments in ([], ["/O"]):
            with self.subTest(arguments=arguments):
                run = GameRun(self, *arguments)
                s = run.session
                if not arguments:
                    s.wait_for(on_instructions)
                    s.send("o")
                s.wait_for(on_mode_screen)
                s.send("b")
                s.send(ESC)
                run.expect_exit_0()
                self.assertEqual(row(s, 24), MODE_PROMPT)
                self.assertEqual(row(s, 22), "Beginner Mode selected.")
                self.assertEqual(row(s, 2), " " * 29 + "Game Options")


class HelpScreen(unittest.TestCase):
    def test_help_and_unknown_options_show_the_help_and_exit_0(self):
        for arguments in (["/H"], ["/h"], ["/X"], ["/E", "/7"], ["/"], ["/B", "/?"]):
            with self.subTest(arguments=arguments):
                run = GameRun(self, *arguments)
                run.expect_exit_0()
                s = run.session
                self.assertEqual(row(s, 1), " " * 19 + "Quarndellix Sequence Game")
                self.assertEqual(row(s, 11), "   /H          Display this help screen.")
                self.assertEqual(row(s, 21), "                   up to the erroneous entry.")
                self.assertEqual(row(s, 24), "", "no mode prompt under the help screen")
                self.assertEqual(s.cell(1, 1).bg, BLACK if "/B" in arguments else BLUE)


    def test_help_shows_in_a_terminal_with_the_rows_it_uses(self):
        # Rows 1 to 21, and row 22 for the cursor: no need to grow first.
        for rows in (24, 22):
            with self.subTest(rows=rows):
                run = GameRun(self, "/H", rows=rows)
                run.expect_exit_0()
                s = run.session
                self.assertEqual(row(s, 1), " " * 19 + "Quarndellix Sequence Game", s.dump())
                self.assertEqual(row(s, 21), "                   up to the erroneous entry.")
                self.assertEqual(s.cursor(), (22, 1, True))
                self.assertNotIn(b"t", re.findall(rb"\x1b\[8;[0-9;]*(.)", s.raw_output),
                                 "asked to resize")


    def test_help_in_a_terminal_too_small_for_it_is_never_blank(self):
        # The program ends at once, as always after the help: 80 columns show
        # the rows that fit above a row for the shell, fewer the notice for
        # 80 x 22, with no ESC to press. Nothing asks the terminal to grow.
        for arguments, rows, cols in ((["/H"], 21, 80), (["/X"], 12, 100), (["/H"], 22, 79),
                                      (["/E", "/?"], 24, 60)):
            with self.subTest(arguments=arguments, rows=rows, cols=cols):
                run = GameRun(self, *arguments, rows=rows, cols=cols)
                run.expect_exit_0()
                s = run.session
                if cols >= 80:
                    self.assertEqual(row(s, 1), " " * 19 + "Quarndellix Sequence Game", s.dump())
                    self.assertEqual(row(s, 11), "   /H          Display this help screen.")
                    if rows == 21:
                        self.assertEqual(row(s, 20), " " * 19 +
                                         "Also highlights books from the correct one")
                    self.assertEqual(row(s, rows), "", "a row for the shell")
                    self.assertEqual(s.cursor(), (rows, 1, True))
                else:
                    text = s.text()
                    self.assertIn("Please make the window at least 80 x 22.", text, s.dump())
                    self.assertIn("It is %d x %d now." % (cols, rows), text)
                    self.assertNotIn("ESC", text)
                self.assertNotIn(b"t", re.findall(rb"\x1b\[8;[0-9;]*(.)", s.raw_output),
                                 "asked to resize")


class BlackAndWhite(unittest.TestCase):
    def test_b_draws_on_black(self):
        run = GameRun(self, "/b")
        s = run.session
        def instructions(s):
            self.assertTrue(on_instructions(s))
            self.assertEqual(s.cell(3, 1), harness.Cell("T", WHITE, BLACK))
            self.assertEqual(s.cursor(), (23, 55, True))
        s.expect(instructions)
        s.send("g")
        s.expect(lambda s: self.assertEqual((on_board(s), s.cell(22, 10).bg), (True, BLACK)))
        self.assertIn(b"Good Luck", s.raw_output, "shown before the board")
        s.send(ESC)
        s.wait_for("Quitting already? (Y/N):")
        s.send("Y")
        run.expect_exit_0()


if __name__ == "__main__":
    unittest.main()
