"""Keys and mouse reports through a real pseudo-terminal: what the program
gets for the bytes a terminal sends. The probe shows each key's character
codes on row 22 with a running count, and the pointer on row 23."""

import time
import unittest

import harness
import keys
from harness import Session


def probe(scene):
    return Session([harness.binary("console_probe"), scene])


def key_line(codes, count):
    """Whether row 22 shows these codes as the count-th key."""
    line = "key %s #%d" % (" ".join(str(c) for c in codes), count)

    def shown(s):
        return s.row_text(22).rstrip() == line
    shown.__name__ = repr(line)
    return shown


def pointer_line(figures):
    """Whether row 23 shows the pointer's column, row and buttons."""
    def shown(s):
        return s.row_text(23).rstrip() == "pointer " + figures
    shown.__name__ = repr("pointer " + figures)
    return shown


class Keys(unittest.TestCase):
    def test_special_and_ordinary_keys(self):
        cases = [
            ("up", harness.UP, keys.special("Up")),
            ("down", harness.DOWN, keys.special("Down")),
            ("left", harness.LEFT, keys.special("Left")),
            ("right", harness.RIGHT, keys.special("Right")),
            ("up, application form", harness.UP_APP, keys.special("Up")),
            ("left, application form", harness.LEFT_APP, keys.special("Left")),
            ("home", harness.HOME, keys.special("Home")),
            ("end", harness.END, keys.special("End")),
            ("page up", harness.PGUP, keys.special("PageUp")),
            ("page down", harness.PGDN, keys.special("PageDown")),
            ("insert", harness.INS, keys.special("Insert")),
            ("delete", harness.DEL, keys.special("Delete")),
            ("F1", harness.F1, keys.special("F1")),
            ("F5", harness.F5, keys.special("F1", 4)),
            ("F10", harness.F10, keys.special("F10")),
            ("F11", harness.F11, keys.special("F11")),
            ("F12", harness.F12, keys.special("F12")),
            ("ctrl up", b"\x1b[1;5A", keys.special("CtrlUp")),
            # LF before CR: an LF within 5 ms of a CR is the second half of
            # a CR LF Enter, and the next case may be sent that soon.
            ("enter as LF", b"\n", [keys.CHAR["enter"]]),
            ("enter as CR", harness.ENTER, [keys.CHAR["enter"]]),
            ("backspace", harness.BACKSPACE, [keys.CHAR["backspace"]]),
            ("tab", harness.TAB, [keys.CHAR["tab"]]),
            ("space", harness.SPACE, [keys.CHAR["space"]]),
            ("letter", b"g", [103]),
            ("e acute in UTF-8", "é".encode(), [130]),
        ]
        with probe("keys") as s:
            s.wait_for(lambda s: s.screen.cursor.hidden)
            for count, (name, data, codes) in enumerate(cases, start=1):
                s.send(data)
                try:
                    s.wait_for(key_line(codes, count), timeout=3)
                except AssertionError as error:
                    self.fail("%s (%r): %s" % (name, data, error))

    def test_sequence_split_across_writes_is_one_key(self):
        with probe("keys") as s:
            s.wait_for(lambda s: s.screen.cursor.hidden)
            s.send(b"\x1b[")
            s.pump(0.2)
            s.send(b"B")
            s.wait_for(key_line(keys.special("Down"), 1))
            s.send(b"x")
            s.wait_for(key_line([120], 2))

    @unittest.skipIf(harness.SPLIT, "the relay holds output back for up to 200 ms")
    def test_lone_escape_arrives_after_a_short_quiet(self):
        with probe("keys") as s:
            s.wait_for(lambda s: s.screen.cursor.hidden)
            started = time.monotonic()
            s.send(harness.ESC)
            s.wait_for(key_line([keys.CHAR["escape"]], 1))
            elapsed = time.monotonic() - started
            # Held for the 40 ms that tell it from the start of a sequence,
            # and not much longer.
            self.assertGreaterEqual(elapsed, 0.035)
            self.assertLess(elapsed, 0.5)


class Mouse(unittest.TestCase):
    def test_reports_move_the_pointer_and_never_become_keys(self):
        with probe("mouse") as s:
            s.wait_for(lambda s: s.mode_set(1000) and s.mode_set(1003) and s.mode_set(1006))
            s.send(harness.mouse_sgr(3, 10, 5, motion=True))
            s.wait_for(pointer_line("10 5 0"))
            s.send(harness.mouse_sgr(0, 12, 6) + harness.mouse_sgr(0, 12, 6, press=False))
            s.wait_for(pointer_line("12 6 1"))
            s.send(harness.mouse_x10(0, 40, 20) + harness.mouse_x10(3, 40, 20))
            s.wait_for(pointer_line("40 20 1"))
            s.send(b"z")
            s.wait_for(key_line([122], 1))


if __name__ == "__main__":
    unittest.main()
