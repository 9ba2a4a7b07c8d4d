"""Whole games on the real binary in a pseudo-terminal, played by a player
that reads the terminal: it finds each next book on the board and moves the
cursor there with the arrow keys. Some picks are wrong on purpose, to see
each mode's hints. Then the game-over prompt and each of its choices, and
the quit prompt with N and with Y."""

import unittest

from harness import ESC, ENTER
from board_layout import NAME_OFFSET, slot_column, slot_row
from screen_player import BOOK_NUMBERS, LAST_SLOT, ScreenPlayer, cell_text, position_number
from test_screens_flow import GameRun, on_board, on_instructions, on_mode_screen, row

GAME_OVER = "GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit"
QUIT_PROMPT = "Quitting already? (Y/N): "
BRIGHT_WHITE, WHITE = 15, 7
COLOURS = {  # normal background, highlight foreground and background
    "colour": (1, 14, 2),
    "black and white": (0, 0, 7),
}


class Game:
    """A run of the game with a player on its board."""

    def __init__(self, test, arguments, wrong_picks):
        self.test = test
        self.run = GameRun(test, *arguments)
        self.s = self.run.session
        self.player = ScreenPlayer(self.s, wrong_picks)

    def start(self, mode_name):
        self.s.wait_for(on_instructions)
        self.s.send("g")
        self.s.expect(lambda s: self.test.assertEqual(
            (on_board(s) and self.player.on_board(), s.row_text(24)[9:9 + len(mode_name)]),
            (True, mode_name)))

    def play(self, check_hint=None):
        """Plays to the game-over prompt; after each wrong pick calls
        check_hint(slot, picked book, wanted book)."""
        self.player.play(timeout=5.0, on_wrong_pick=check_hint)

    def expect_finished_board(self, wrong):
        """Waits for the game-over prompt on the board in order."""
        self.s.expect(lambda s: self.assert_finished_board(s, wrong))

    def assert_finished_board(self, s, wrong):
        self.test.assertEqual(row(s, 20)[9:], GAME_OVER)
        self.test.assertEqual(cell_text(s, 1).rstrip(), "  OLD TESTAMENT")
        self.test.assertEqual(cell_text(s, 2).rstrip(), "  1.Genesis")
        self.test.assertEqual(cell_text(s, 40).rstrip(), " 39.Malachi")
        self.test.assertEqual(cell_text(s, 41).rstrip(), " NEW TESTAMENT")
        self.test.assertEqual(cell_text(s, 42).rstrip(), "  1.Matthew")
        self.test.assertEqual(cell_text(s, 68).rstrip(), " 27.Revelation")
        self.test.assertEqual(cell_text(s, 69).strip(), "")
        figures = s.row_text(21)[20:].split()
        percent = round(100 * 66 / (66 + wrong))
        self.test.assertEqual(figures, ["0", str(wrong), str(percent)])


class Hints(unittest.TestCase):
    """A game in each mode, with wrong picks that show its hints."""

    def check_game(self, arguments, mode_name, expect_hint, scheme="colour"):
        game = Game(self, arguments, wrong_picks={1: 1, 30: 2, 45: 1})
        game.start(mode_name)
        checked = []

        def check(slot, picked, wanted):
            with self.subTest(picked=picked, wanted=wanted):
                game.s.expect(lambda s: expect_hint(game, slot, picked, wanted, COLOURS[scheme]))
            checked.append(picked)

        game.play(check)
        self.assertEqual(len(checked), 4)
        game.expect_finished_board(wrong=4)
        game.s.send(ESC)
        game.run.expect_exit_0()
        self.assertEqual(row(game.s, 20)[9:], GAME_OVER, "the board stays in place")

    def expect_name_colours(self, game, slot, colours):
        fg, bg = colours
        name_column = slot_column(slot) + NAME_OFFSET
        cell = game.s.cell(slot_row(slot), name_column)
        self.assertEqual((cell.fg, cell.bg), (fg, bg), f"slot {slot}")

    def test_expert_shows_no_number_and_the_name_in_highlight_colours(self):
        def hint(game, slot, picked, wanted, scheme):
            normal, high_fg, high_bg = scheme
            self.assertEqual(cell_text(game.s, slot)[:4], "  \u25ba ")
            self.expect_name_colours(game, slot, (high_fg, high_bg))
            target = game.player.slot_of(wanted)
            self.expect_name_colours(game, target, (WHITE, normal))

        self.check_game(["/E"], "EXPERT MODE", hint)

    def test_black_and_white_expert_highlights_in_black_on_white(self):
        def hint(game, slot, picked, wanted, scheme):
            self.expect_name_colours(game, slot, (0, 7))

        self.check_game(["/B", "/E"], "EXPERT MODE", hint, scheme="black and white")

    def test_intermediate_shows_the_position_number(self):
        def hint(game, slot, picked, wanted, scheme):
            normal, high_fg, high_bg = scheme
            mark = ("N" if picked >= 40 else " ") + "%2d" % position_number(picked)
            self.assertEqual(cell_text(game.s, slot)[:4], mark + " ")
            self.assertEqual(game.s.cell(slot_row(slot), slot_column(slot) + 2).fg, BRIGHT_WHITE)
            self.expect_name_colours(game, slot, (high_fg, high_bg))

        self.check_game(["/I"], "INTERMEDIATE MODE", hint)

    def test_beginner_shows_the_number_and_highlights_the_books_before_it(self):
        def hint(game, slot, picked, wanted, scheme):
            normal, high_fg, high_bg = scheme
            mark = ("N" if picked >= 40 else " ") + "%2d" % position_number(picked)
            self.assertEqual(cell_text(game.s, slot)[:4], mark + " ")
            self.expect_name_colours(game, slot, (BRIGHT_WHITE, normal))
            for other in range(game.player.first_unplaced(), LAST_SLOT + 1):
                if other == slot:
                    continue
                book = BOOK_NUMBERS[game.player.name_at(other)]
                highlighted = wanted <= book < picked
                self.expect_name_colours(
                    game, other, (high_fg, high_bg) if highlighted else (WHITE, normal))

        self.check_game([], "BEGINNER MODE", hint)


class GameOverAndQuit(unittest.TestCase):
    def test_new_list_then_options_then_quit(self):
        game = Game(self, ["/I"], wrong_picks={})
        s, player = game.s, game.player
        game.start("INTERMEDIATE MODE")
        first_board = player.unplaced()

        # The quit prompt, answered N, then the game goes on.
        s.send(ESC)
        s.expect(lambda s: self.assertEqual((row(s, 20)[9:], s.cursor()),
                                            (QUIT_PROMPT.rstrip(), (20, 35, True))))
        s.send("x")  # ignored
        s.send("n")
        s.expect(lambda s: self.assertEqual((row(s, 20), s.cursor()[2]), ("", False)))
        game.play()
        game.expect_finished_board(wrong=0)

        # L: a new list in the same mode, the figures from zero.
        output_before = len(s.raw_output)
        s.send("x" + "L")

        def new_list(s):
            self.assertTrue(on_board(s) and player.whole())
            self.assertEqual(player.cursor_slot(), 4)
            self.assertEqual(row(s, 20), "")
            self.assertEqual(s.row_text(24)[9:26], "INTERMEDIATE MODE")
            self.assertEqual(s.row_text(21)[:24].rstrip(), "          00         66")
            self.assertEqual(s.row_text(21)[42:45], " 0 ")
        s.expect(new_list)
        self.assertIn(b"ONE MOMENT PLEASE", s.raw_output[output_before:])
        self.assertNotEqual(player.unplaced(), first_board)
        game.play()
        game.expect_finished_board(wrong=0)

        # O: the mode screen, a new mode, RETURN, the instructions, G.
        s.send("o")

        def mode_screen(s):
            self.assertTrue(on_mode_screen(s))
            self.assertEqual(row(s, 22), "Intermediate Mode selected.")
            self.assertFalse(s.cursor()[2], "the cursor stays hidden after a game")
        s.expect(mode_screen)
        s.send("e")
        s.wait_for("Expert Mode selected.")
        s.send(ENTER)
        s.expect(lambda s: self.assertEqual(
            (on_instructions(s), row(s, 14)[:33]), (True, "You have selected the Expert mode")))
        s.send("G")
        s.expect(lambda s: self.assertEqual(
            (on_board(s) and player.whole(), player.cursor_slot(), s.row_text(24)[9:20]),
            (True, 4, "EXPERT MODE")))

        # The quit prompt, answered Y: the program ends, the board in place.
        s.send(ESC)
        s.wait_for(QUIT_PROMPT.rstrip())
        s.send("y")
        game.run.expect_exit_0()
        self.assertEqual(row(s, 20)[9:], QUIT_PROMPT + "Y")
        self.assertEqual(row(s, 22)[9:13], "TIME")


if __name__ == "__main__":
    unittest.main()
