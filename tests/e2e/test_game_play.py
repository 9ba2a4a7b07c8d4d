"""One game on the real console in a pseudo-terminal (the game probe): the
board as the terminal shows it, picks by keys and by SGR mouse reports, the
status line and the clock, the quit prompt, and a whole game to its
game-over prompt. Rows and columns are 1-based, as on the game's screen."""

import unittest

from harness import DOWN, ESC, RIGHT, UP, Session, binary, mouse_sgr
from board_layout import slot_column, slot_row
from screen_player import BOOK_NUMBERS, BOOKS, cell_text, path, position_number

MARK = "\u25ba"  # character 16, the cursor mark
BLUE, WHITE, BRIGHT_WHITE = 1, 7, 15


def place(slot):
    """(row, first column of the cell) of a slot."""
    return slot_row(slot), slot_column(slot)


def placed_text(book):
    return " %2d.%s" % (position_number(book), BOOKS[book - 1])


def ordered_slot(book):
    return book + 1 if book <= 39 else book + 2


class Board:
    """What the screen shows in the unplaced area from a slot on. It is
    whole once its slots show the books still to place (those from number
    first_slot - 3 on), each once, and one slot at most the cursor mark: a
    frame that has not all arrived may show a book twice, or two marks."""

    def __init__(self, session, first_slot):
        self.slot_of = {}
        marks = []
        for slot in range(first_slot, 70):
            text = cell_text(session, slot)
            name = text[4:].rstrip()
            if name in BOOK_NUMBERS:
                self.slot_of[BOOK_NUMBERS[name]] = slot
            if text[2] == MARK:
                marks.append(slot)
        self.cursor = marks[0] if len(marks) == 1 else None
        self.whole = sorted(self.slot_of) == list(range(first_slot - 3, 67)) and len(marks) <= 1


def whole_board(session, first_slot):
    """The board from first_slot on, once it is whole."""
    session.wait_for(lambda s: Board(s, first_slot).whole)
    return Board(session, first_slot)


def pointer_over(slot):
    row, column = place(slot)
    return column + 6, row  # within the name


class GamePlayTest(unittest.TestCase):
    def start(self, *args):
        session = Session([binary("game_probe")] + list(args))
        self.addCleanup(session.close)
        session.wait_for("<ESC> to quit")
        session.wait_for(lambda s: cell_text(s, 1).startswith("  OLD TESTAMENT"))
        return session

    def wait_for_text(self, session, slot, text):
        session.wait_for(lambda s: cell_text(s, slot).startswith(text),
                         timeout=5.0)

    def test_board_as_the_terminal_shows_it(self):
        def board_shown(session):
            for slot in (2, 3, 70, 71, 72):
                self.assertEqual(cell_text(session, slot), " " * 19, "slot %d" % slot)
            board = Board(session, 4)
            self.assertEqual(sorted(board.slot_of), list(range(1, 67)))
            self.assertEqual(sorted(board.slot_of.values()), list(range(4, 70)))
            self.assertEqual(board.cursor, 4)
            for slot in (5, 22, 40, 69):
                row, column = place(slot)
                name = session.cell(row, column + 4)
                self.assertEqual((name.fg, name.bg), (WHITE, BLUE), "slot %d" % slot)
            self.assertEqual(session.cell(4, 3).fg, BRIGHT_WHITE)
            self.assertEqual(session.row_text(22)[9:65],
                             "TIME      BOOKS TO GO           ERRORS         % CORRECT")
            self.assertEqual(session.row_text(21)[20:44], " 66                    0")
            self.assertEqual(session.row_text(24)[9:26], "INTERMEDIATE MODE")
            self.assertEqual(session.row_text(24)[57:70], "<ESC> to quit")
            self.assertFalse(session.cursor()[2], "the text cursor is hidden")
            self.assertTrue(session.mode_set(1003) and session.mode_set(1006),
                            "the terminal reports the mouse during the game")
        self.start("7", "I").expect(board_shown)

    def test_names_after_the_cursor_stay_normal_on_the_linux_console(self):
        # The Linux console keeps a bright colour's intensity bit through a
        # normal colour written after it, unless the bytes end it: then
        # names drawn after the cursor's bright white would show bright.
        session = Session([binary("game_probe"), "7", "I"], linux_console=True)
        self.addCleanup(session.close)
        session.wait_for("<ESC> to quit")
        whole_board(session, 4)
        session.send(DOWN + DOWN + UP + RIGHT)  # slots 5, 6, 5, then 23

        def names_in_their_colours(s):
            self.assertEqual(Board(s, 4).cursor, 23)
            for slot in range(4, 70):
                row, column = place(slot)
                want = BRIGHT_WHITE if slot == 23 else WHITE
                for offset in (2, 4):  # the mark's column, the name's first
                    cell = s.cell(row, column + offset)
                    if cell.char != " ":
                        self.assertEqual(cell.fg, want, "slot %d, %r" % (slot, cell.char))
            for column in range(10, 14):
                self.assertEqual(s.cell(22, column).fg, WHITE, "TIME")
        session.expect(names_in_their_colours)

    def test_picks_by_keys_and_mouse_and_the_status_line(self):
        session = self.start("11", "I")
        board = whole_board(session, 4)
        session.send(path(board.cursor, board.slot_of[1]) + " ")
        self.wait_for_text(session, 2, "  1.Genesis")
        session.wait_for(lambda s: s.row_text(21)[20:64].split() == ["65", "0", "100"])

        board = whole_board(session, 5)
        column, row = pointer_over(board.slot_of[2])
        session.send(mouse_sgr(3, column, row, motion=True))
        session.wait_for(lambda s: Board(s, 5).cursor == board.slot_of[2])
        session.send(mouse_sgr(0, column, row) + mouse_sgr(0, column, row, press=False))
        self.wait_for_text(session, 3, "  2.Exodus")
        session.wait_for(lambda s: s.row_text(21)[20:64].split() == ["64", "0", "100"])

        # A wrong pick by mouse: Intermediate shows the book's number.
        board = whole_board(session, 6)
        wrong = max(board.slot_of)
        slot = board.slot_of[wrong]
        column, row = pointer_over(slot)
        session.send(mouse_sgr(3, column, row, motion=True))
        session.wait_for(lambda s: Board(s, 6).cursor == slot)
        session.send(mouse_sgr(0, column, row) + mouse_sgr(0, column, row, press=False))
        hint = ("N" if wrong > 39 else " ") + "%2d" % position_number(wrong)
        row, first = place(slot)

        def hint_shown(s):
            self.assertTrue(cell_text(s, slot).startswith(hint + " " + BOOKS[wrong - 1]))
            self.assertEqual(s.row_text(21)[20:64].split(), ["64", "1", "67"])
            self.assertEqual(s.cell(row, first).fg, BRIGHT_WHITE)
            self.assertEqual(s.cell(row, first + 4).bg, 2, "the name in the highlight colours")
        session.expect(hint_shown)

        session.wait_for(lambda s: s.row_text(21)[8:12] not in ("  00", "    "), timeout=3.0)

        session.send(ESC)

        def prompt_shown(s):
            self.assertEqual(s.row_text(20)[9:34], "Quitting already? (Y/N): ")
            self.assertEqual(s.cursor(), (20, 35, True), "the prompt shows the text cursor")
            self.assertTrue(s.mode_set(1003), "the pointer stays visible at the prompt")
        session.expect(prompt_shown)
        session.send(b"y")
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.row_text(20)[9:35], "Quitting already? (Y/N): Y")
        self.assertFalse(session.mode_set(1003), "mouse reporting is off at the end")

    def test_a_pointer_moved_during_the_quit_prompt_moves_the_cursor_right_after_n(self):
        # The pass after N follows the pointer without waiting for the clock:
        # N typed just after the clock wrote its figure, the cursor is on the
        # pointer's book before the clock writes the next one, a second on.
        session = self.start("11", "I")
        board = whole_board(session, 4)
        target = board.slot_of[max(board.slot_of)]
        session.send(ESC)
        session.wait_for("Quitting already? (Y/N):")
        column, row = pointer_over(target)
        session.send(mouse_sgr(3, column, row, motion=True))
        clock = session.row_text(21)[8:12]
        session.wait_for(lambda s: s.row_text(21)[8:12] != clock, timeout=3.0)
        clock = session.row_text(21)[8:12]
        session.send(b"n")

        def cursor_followed(s):
            self.assertNotIn("Quitting already?", s.row_text(20))
            self.assertEqual(Board(s, 4).cursor, target)
            self.assertEqual(s.row_text(21)[8:12], clock, "the clock has written again")
        session.expect(cursor_followed, timeout=2.0)
        session.send(ESC + b"y")
        self.assertEqual(session.wait_exit(), 0)

    def test_keys_and_reports_in_one_write_are_taken_in_order(self):
        session = self.start("11", "E")
        board = whole_board(session, 4)
        genesis = board.slot_of[1]
        column, row = pointer_over(genesis)
        session.send(mouse_sgr(3, column, row, motion=True))
        session.wait_for(lambda s: Board(s, 4).cursor == genesis)
        # A click on Genesis, then an arrow: the click is judged where it was.
        session.send(mouse_sgr(0, column, row) + mouse_sgr(0, column, row, press=False) + DOWN)
        self.wait_for_text(session, 2, "  1.Genesis")
        session.wait_for(lambda s: s.row_text(21)[20:64].split() == ["65", "0", "100"])

        # The pointer onto Exodus, then SPACE: judged at Exodus.
        board = whole_board(session, 5)
        exodus = board.slot_of[2]
        self.assertNotIn(exodus, (genesis, board.cursor), "the pointer must move the cursor")
        column, row = pointer_over(exodus)
        session.send(mouse_sgr(3, column, row, motion=True) + b" ")
        self.wait_for_text(session, 3, "  2.Exodus")

        # The pointer onto Leviticus, then a click: judged at Leviticus.
        board = whole_board(session, 6)
        leviticus = board.slot_of[3]
        self.assertNotIn(leviticus, (exodus, board.cursor), "the pointer must move the cursor")
        column, row = pointer_over(leviticus)
        session.send(mouse_sgr(3, column, row, motion=True) + mouse_sgr(0, column, row) +
                     mouse_sgr(0, column, row, press=False))
        self.wait_for_text(session, 4, "  3.Leviticus")
        session.wait_for(lambda s: s.row_text(21)[20:64].split() == ["63", "0", "100"])

    def test_an_arrow_cut_off_after_its_escape_by_a_long_write_is_still_an_arrow(self):
        session = self.start("7", "E")
        self.assertEqual(whole_board(session, 4).cursor, 4)
        # Arrows down and up keep the game drawing. 4097 bytes: the pty's
        # line discipline hands over 4095 at first, the last of them the ESC.
        # Taken as a lone ESC, it would open the quit prompt with the cursor
        # on slot 4, and the prompt would ignore the last arrow.
        session.send((DOWN + UP) * 682 + b"xx" + DOWN)
        # Then an ESC of its own: once the prompt it opens shows, every key
        # before it has been taken.
        session.send(ESC)
        session.wait_for(lambda s: "Quitting already?" in s.row_text(20) and
                         Board(s, 4).whole and Board(s, 4).cursor == 5)
        self.assertEqual(session.raw_output.count(b"Quitting already?"), 1)

    def test_whole_game_by_mouse_then_new_list(self):
        session = self.start("23", "E", "bw")
        last_mouse_slot = 0
        for book in range(1, 67):
            first_slot = book + 3
            board = whole_board(session, first_slot)
            target = board.slot_of[book]
            if target != board.cursor and target == last_mouse_slot:
                session.send(path(board.cursor, target) + " ")
            else:
                column, row = pointer_over(target)
                session.send(mouse_sgr(3, column, row, motion=True))
                if target != board.cursor:
                    last_mouse_slot = target
                session.wait_for(lambda s: Board(s, first_slot).cursor == target)
                session.send(mouse_sgr(0, column, row) + mouse_sgr(0, column, row, press=False))
            self.wait_for_text(session, ordered_slot(book), placed_text(book))
        def game_over(s):
            self.assertEqual(s.row_text(20)[9:67],
                             "GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit ")
            self.assertEqual(cell_text(s, 41), " NEW TESTAMENT" + " " * 5)
            self.assertEqual(s.row_text(21)[20:64].split(), ["0", "0", "100"])
            self.assertFalse(s.mode_set(1003), "the pointer is hidden at game over")
        session.expect(game_over)
        session.send(UP + b"x")
        session.send(b"L")
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.row_text(23)[:14], "choice NewList")


if __name__ == "__main__":
    unittest.main()
