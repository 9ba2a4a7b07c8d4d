"""The key codes the program gives, read from src/console/input/keys.h, the one
list the C++ code uses too: `special("Up")` is the key text of the up arrow
as character codes ([0, 72]), `SCAN["CtrlUp"]` a scan code, `CHAR["escape"]`
a character key's code."""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "..", "..", "src", "console", "input", "keys.h")


def _read():
    with open(_HEADER, encoding="utf-8") as f:
        text = f.read()
    enum = re.search(r"enum ScanCode[^{]*\{(.*?)\};", text, re.S).group(1)
    scan = {name: int(code) for name, code in re.findall(r"(\w+) = (\d+),", enum)}
    chars = {}
    escapes = {"\\x1b": 27, "\\r": 13, "\\b": 8, "\\t": 9}
    for name, literal in re.findall(r"inline constexpr char (\w+) = '(.+?)';", text):
        chars[name] = escapes[literal] if literal in escapes else ord(literal)
    return scan, chars


SCAN, CHAR = _read()


def special(name, offset=0):
    """A special key's codes: character 0, then its scan code (plus offset,
    for the function keys that run on from F1)."""
    return [0, SCAN[name] + offset]
