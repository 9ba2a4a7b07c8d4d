"""What scripts/check-includes holds the tree to besides the build's own
checks of the layers: includes spelled from src/ and found nowhere but in
the layer's tree, and the README's table of the layers as src/layers.txt has
it. The layers' rules themselves are tested on the build (the layers.*
tests of tests/tools/CMakeLists.txt)."""

import importlib.machinery
import importlib.util
import pathlib
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
_loader = importlib.machinery.SourceFileLoader("check_includes",
                                               str(ROOT / "scripts" / "check-includes"))
_spec = importlib.util.spec_from_loader("check_includes", _loader)
check_includes = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_includes)

HEADERS = ["console/console.h", "console/text.h", "console/sound/synth.h",
           "game/game_state.h", "screens/start_up.h"]


class IncludeSpelling(unittest.TestCase):
    def test_includes_name_a_header_of_src_by_its_path_from_src(self):
        cases = [
            # (including file, included header, extra header, refused)
            ("console/text.cpp", "console/text.h", None, False),
            ("game/play.cpp", "console/sound/synth.h", None, False),
            ("main.cpp", "screens/start_up.h", None, False),
            ("game/play.cpp", "game/missing.h", None, True),
            # Beside the file: the compiler takes it without the layer's tree.
            ("console/text.cpp", "text.h", None, True),
            ("console/render.cpp", "sound/synth.h", None, True),
            ("game/play.cpp", "../console/text.h", None, True),
            ("game/play.cpp", "console/../screens/start_up.h", None, True),
            # A header of that path from src/ that also stands beside the file.
            ("console/render.cpp", "sound/synth.h", "sound/synth.h", True),
            ("main.cpp", "sound/synth.h", "sound/synth.h", False),
        ]
        for including, header, extra, refused in cases:
            with self.subTest(including=including, header=header, extra=extra), \
                    tempfile.TemporaryDirectory() as directory:
                src = pathlib.Path(directory)
                for path in HEADERS + ([extra] if extra else []):
                    (src / path).parent.mkdir(parents=True, exist_ok=True)
                    (src / path).write_text("#pragma once\n")
                (src / including).parent.mkdir(parents=True, exist_ok=True)
                (src / including).write_text('#include <vector>\n#include "%s"\n' % header)
                faults = check_includes.faults_in(src)
                self.assertEqual(bool(faults), refused, faults)


RULES = """# a comment
console
mouse           console layout
platform/posix  console/terminal_and_time.h
"""


class ReadmeTable(unittest.TestCase):
    def test_the_table_says_what_the_layers_file_says(self):
        rows = {
            "console": "| `src/console/` | text | nothing of ours |",
            "mouse": "| `src/mouse/` | the mouse | `layout`, `console` |",
            "posix": "| `src/platform/posix/` | the system | `console/terminal_and_time.h` |",
        }
        cases = [
            # (rows changed or left out, faults expected)
            ({}, 0),
            ({"mouse": "| `src/mouse/` | the mouse | `console` |"}, 1),
            ({"console": "| `src/console/` | text | `layout` |"}, 1),
            ({"posix": None}, 1),
            ({"extra": "| `src/extra/` | more | nothing |"}, 1),
        ]
        rules = check_includes.read_rules(RULES)
        self.assertEqual(rules, {"console": [], "mouse": ["console", "layout"],
                                 "platform/posix": ["console/terminal_and_time.h"]})
        for changes, expected in cases:
            with self.subTest(changes=changes):
                table = dict(rows, **changes)
                readme = "\n".join(row for row in table.values() if row) + "\n"
                faults = check_includes.readme_faults(readme, rules)
                self.assertEqual(len(faults), expected, faults)


if __name__ == "__main__":
    unittest.main()
