"""What terminals send besides keys, through the real game in a
pseudo-terminal: replies to queries (another program's, come late) that
must go whole, ESC together with the next key in one read as GNU screen
sends it, a click as mlterm reports it, keys from a terminal left in the
kitty keyboard protocol, and the rest of an overlong sequence cut off.
Rows and columns are 1-based."""

import signal
import termios
import unittest

import harness
from board_layout import slot_column, slot_row
from harness import ENTER, ESC, Session
from test_game_play import whole_board
from test_screens_flow import MENU_PROMPT, MODE_PROMPT, PARAGRAPH_START, on_board, row

# Replies a terminal writes into the input, each with the letters of the
# menus in it (r and g of "rgb", the b that selects Beginner).
REPLIES = [
    ("OSC 11 ended by BEL", b"\x1b]11;rgb:0000/0000/0000\x07"),
    ("OSC 11 ended by ESC \\", b"\x1b]11;rgb:0/0/0\x1b\\"),
    ("XTVERSION, a DCS ended by ESC \\", b"\x1bP>|xterm(380)\x1b\\"),
    ("OSC 10 ended by C2 9C, ST in UTF-8", b"\x1b]10;rgb:ffff/ffff/ffff\xc2\x9c"),
]


def mode_screen(mode, cursor_shown=True):
    """The mode screen with this mode selected; the cursor after its prompt,
    or hidden, as /O shows it before any screen has shown the cursor."""
    def shown(s):
        cursor = s.cursor()
        return row(s, 24) == MODE_PROMPT and row(s, 22) == mode + " Mode selected." and \
            (cursor == (24, len(MODE_PROMPT) + 1, True) if cursor_shown else not cursor[2])
    shown.__name__ = "the mode screen, %s selected" % mode
    return shown


def instructions(paragraph):
    def shown(s):
        return row(s, 23) == MENU_PROMPT and row(s, 14) == paragraph and \
            s.cursor() == (23, len(MENU_PROMPT) + 1, True)
    shown.__name__ = "the instructions, " + paragraph[:30]
    return shown


class TerminalReplies(unittest.TestCase):
    def game(self, *arguments):
        session = Session([harness.binary("quarndellix"), *arguments])
        self.addCleanup(session.close)
        return session

    def test_a_reply_on_the_instructions_is_no_key(self):
        s = self.game()
        s.wait_for(instructions(PARAGRAPH_START["Beginner"]))
        for name, reply in REPLIES:
            with self.subTest(reply=name):
                # The O behind it in the same read still opens the mode screen.
                s.send(reply + b"o")
                s.wait_for(mode_screen("Beginner"))
                s.send(ENTER)
                s.wait_for(instructions(PARAGRAPH_START["Beginner"]))
        s.send(ESC)
        self.assertEqual(s.wait_exit(), 0)

    def test_a_reply_on_the_mode_screen_changes_no_mode(self):
        s = self.game("/E", "/O")
        s.wait_for(mode_screen("Expert", cursor_shown=False))
        for name, reply in REPLIES:
            with self.subTest(reply=name):
                s.send(reply + ENTER)
                s.wait_for(instructions(PARAGRAPH_START["Expert"]))
                s.send(b"o")
                s.wait_for(mode_screen("Expert"))
        s.send(ESC)
        self.assertEqual(s.wait_exit(), 0)


def on_the_instructions(test, **session):
    """The game started, its instructions screen drawn."""
    s = Session([harness.binary("quarndellix")], **session)
    test.addCleanup(s.close)
    s.wait_for(instructions(PARAGRAPH_START["Beginner"]))
    return s


def on_the_board(test, **session):
    """The game started and G typed, its board drawn."""
    s = on_the_instructions(test, **session)
    s.send(b"g")
    s.wait_for(on_board)
    return s


class EscapeWithTheNextKey(unittest.TestCase):
    def test_esc_and_y_in_one_read_quit_from_the_board(self):
        s = on_the_board(self)
        s.send(ESC + b"y")  # GNU screen: a lone ESC goes out with the next key
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(row(s, 20), " " * 9 + "Quitting already? (Y/N): Y")


class MlTermClick(unittest.TestCase):
    def test_a_click_where_no_motion_went_picks(self):
        # mlterm 3.9 under Xvfb, driven by xdotool, recorded: after the key
        # that starts the game it reports one motion (here over column 60,
        # which holds no slot) and no more, then the click on the book at
        # column 24, row 12 (slot 30) with no motion to it.
        s = Session([harness.binary("game_probe"), "11", "I"])
        self.addCleanup(s.close)
        board = whole_board(s, 4)
        book = {slot: b for b, slot in board.slot_of.items()}[30]
        self.assertEqual((slot_row(30), slot_column(30) + 3), (12, 24))
        s.send(b"\x1b[<35;60;15M")
        s.pump(0.2)
        s.send(b"\x1b[<0;24;12M\x1b[<0;24;12m")
        # Books to go and errors: Genesis placed, or a wrong pick counted.
        expected = ["65", "0"] if book == 1 else ["66", "1"]

        def picked(s):
            self.assertEqual(s.row_text(21)[20:64].split()[:2], expected)
        s.expect(picked)


class KeyboardProtocolLeftOn(unittest.TestCase):
    """A terminal that another program left in the kitty keyboard protocol
    (its disambiguate flag pushed and never popped) sends ESC as CSI 27 u
    and Ctrl-C as CSI 99;5 u; one left in xterm's modifyOtherKeys sends
    Ctrl-C as CSI 27;5;99 ~. The terminal driver sees no control character
    in them, so it raises no signal: the game does, as the driver would."""

    ESC_CODED = b"\x1b[27u"
    CTRL_C_CODED = (b"\x1b[99;5u", b"\x1b[27;5;99~")
    CTRL_BACKSLASH_CODED = b"\x1b[92;5u"
    CTRL_Z_CODED = b"\x1b[122;5u"

    def test_esc_opens_the_quit_prompt(self):
        s = on_the_board(self)
        s.send(self.ESC_CODED)
        s.wait_for("Quitting already? (Y/N):")
        s.send(b"\x1b[121u")  # y
        self.assertEqual(s.wait_exit(), 0)

    def test_ctrl_c_and_ctrl_backslash_end_the_game_by_their_signals(self):
        cases = [(code, signal.SIGINT) for code in self.CTRL_C_CODED]
        cases.append((self.CTRL_BACKSLASH_CODED, signal.SIGQUIT))
        for code, sig in cases:
            with self.subTest(code=code):
                s = on_the_board(self)
                s.send(code)
                self.assertEqual(s.wait_exit(), -sig)
                self.assertTrue(s.cursor()[2], "the terminal given back")

    def test_ctrl_c_started_ignored_stays_ignored(self):
        s = on_the_board(self, ignored=[signal.SIGINT])
        s.send(self.CTRL_C_CODED[0])
        s.send(self.ESC_CODED)
        s.wait_for("Quitting already? (Y/N):")
        s.send(b"y")
        self.assertEqual(s.wait_exit(), 0)

    def test_ctrl_z_stops_the_game_and_it_goes_on_after_a_continue(self):
        s = on_the_board(self)
        s.send(self.CTRL_Z_CODED)
        s.wait_for(lambda s: s.cursor()[2] and s.termios_flags()[3] & termios.ECHO)
        s.kill(signal.SIGCONT)
        s.wait_for(lambda s: on_board(s) and not s.termios_flags()[3] & termios.ECHO)
        s.send(self.ESC_CODED)
        s.wait_for("Quitting already? (Y/N):")
        s.send(b"y")
        self.assertEqual(s.wait_exit(), 0)


class OverlongSequence(unittest.TestCase):
    def test_a_key_after_an_overlong_sequence_gone_quiet_acts(self):
        # A terminal reply cut off before its final byte: 37 bytes, more
        # than any key sends, then nothing. Once it has been quiet for the
        # decoder's wait, the G typed next starts the game.
        s = on_the_instructions(self)
        s.send(b"\x1b[?" + b"6" * 34)
        s.pump(0.7)
        s.send(b"g")
        s.wait_for(on_board)
        s.send(ESC + b"y")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
