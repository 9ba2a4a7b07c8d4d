"""The console's screen model as a real terminal shows it: colours, glyphs,
the pending wrap, scrolling with row 25 fixed, the cursor."""

import unittest

import harness
from harness import Session


def probe(scene, **kwargs):
    return Session([harness.binary("console_probe"), scene], **kwargs)


class Colours(unittest.TestCase):
    def test_every_pc_colour_shows_as_that_colour(self):
        def colours(s):
            for fg in range(16):
                cell = s.cell(1, 1 + fg * 5)
                self.assertEqual(cell.char, "F", "foreground %d" % fg)
                self.assertEqual(cell.fg, fg, "foreground %d: %s" % (fg, cell))
            for bg in range(8):
                cell = s.cell(2, 1 + bg * 5)
                self.assertEqual((cell.char, cell.fg, cell.bg), ("B", 15, bg), "background %d" % bg)
        with probe("colours") as s:
            s.expect(colours)

    def test_cp437_glyphs_and_the_cursor_mark(self):
        def glyphs(s):
            self.assertEqual(s.cell(3, 1), harness.Cell("\u25ba", 15, 0))
            self.assertEqual(s.row_text(4).rstrip(), "é ½ ╔═╗ ░▒▓ █")
        with probe("colours") as s:
            s.expect(glyphs)

    def test_ascii_stand_ins_without_utf8(self):
        def stand_ins(s):
            self.assertEqual(s.row_text(3)[:6], "> mark")
            self.assertEqual(s.row_text(4).rstrip(), "e / +-+ ### #")
            self.assertTrue(s.screen.cursor.hidden, "the frame's end")
        with probe("colours", env={"LC_ALL": "C", "LANG": "C"}) as s:
            s.expect(stand_ins)
            self.assertNotIn(b"\xe2", s.raw_output)


class Writing(unittest.TestCase):
    def test_fit_rule_pending_wrap_and_line_ends(self):
        def wrapped(s):
            self.assertEqual(s.row_text(5)[70:], "ABCDEFGHIJ")
            self.assertEqual(s.row_text(6)[:2], "K ")
            self.assertEqual(s.row_text(8).strip(), "", "the item did not fit at column 75")
            self.assertEqual(s.row_text(9)[:10], "0123456789")
            self.assertEqual(s.row_text(12), "=" * 80)
            self.assertEqual(s.row_text(13)[:6], "after ")
            self.assertEqual(s.row_text(14).strip(), "")
        with probe("wrap") as s:
            s.expect(wrapped)

    def test_shown_cursor_at_the_pending_wrap_is_on_column_80(self):
        def at_the_wrap(s):
            self.assertEqual(s.row_text(20)[70:], "wxyz012345")
            self.assertEqual(s.row_text(21).strip(), "")
            self.assertEqual(s.cursor(), (20, 80, True))
        with probe("wrap") as s:
            s.expect(at_the_wrap)

    def test_rows_1_to_24_scroll_and_row_25_stays(self):
        def scrolled(s):
            for row in range(1, 24):
                self.assertEqual(s.row_text(row).rstrip(), "line %d" % (row + 7), "row %d" % row)
            self.assertEqual(s.row_text(24).strip(), "")
            self.assertEqual(s.row_text(25).rstrip(), "row 25 stays")
        with probe("scroll") as s:
            s.expect(scrolled)


class Cursor(unittest.TestCase):
    def test_position_and_visibility(self):
        with probe("cursor") as s:
            s.wait_for(lambda s: s.cursor() == (12, 34, True))
            s.send("h")
            s.wait_for(lambda s: not s.cursor()[2])
            s.send("m")
            s.send("s")
            s.wait_for(lambda s: s.cursor() == (3, 3, True))


class Start(unittest.TestCase):
    def test_nothing_reaches_the_terminal_before_the_first_present(self):
        with probe("late") as s:
            s.pump(0.25)
            self.assertEqual(s.raw_output, b"")
            s.wait_for("presented late")


class LargerTerminal(unittest.TestCase):
    def test_screen_at_top_left_and_the_rest_cleared(self):
        with probe("colours", rows=30, cols=100) as s:
            # What the shell left on the terminal, before the program's output.
            s.stream.feed(b"\x1b[H" + b"x" * (30 * 100 - 1))

            def drawn(s):
                self.assertEqual(s.cell(1, 1).char, "F")
                self.assertEqual(s.cell(3, 1).char, "\u25ba")
                self.assertTrue(s.row_text(4).startswith("é ½"))
                for row in (1, 25, 26, 30):
                    self.assertEqual(s.row_text(row)[80:].strip(), "", "row %d" % row)
                self.assertEqual(s.cell(28, 90).bg, None, "outside the screen: default colours")
            s.expect(drawn)


if __name__ == "__main__":
    unittest.main()
