"""The include rules of the layers as scripts/check-includes applies them: a
tree of small files, each case one include, and whether it is refused."""

import importlib.machinery
import importlib.util
import pathlib
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"
_loader = importlib.machinery.SourceFileLoader("check_includes", str(SCRIPT))
_spec = importlib.util.spec_from_loader("check_includes", _loader)
check_includes = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_includes)

HEADERS = ["console/console.h", "console/platform.h", "console/sound/tune_player.h",
           "console/sound/synth.h", "layout/board_layout.h", "mouse/mouse_driver.h",
           "game/game_state.h", "screens/start_up.h", "platform/posix/posix_terminal.h"]


class IncludeRules(unittest.TestCase):
    def test_each_layer_includes_only_what_lies_below_it(self):
        cases = [
            # (including file, included header, refused)
            ("console/text.cpp", "console/console.h", False),
            ("console/text.cpp", "game/game_state.h", True),
            ("console/render.cpp", "console/sound/synth.h", True),
            ("console/sound/synth.cpp", "console/console.h", True),
            ("console/sound/queue.cpp", "console/sound/tune_player.h", False),
            ("layout/extra.h", "console/console.h", True),
            ("mouse/mouse_driver.cpp", "layout/board_layout.h", False),
            ("mouse/mouse_driver.cpp", "game/game_state.h", True),
            ("game/play.cpp", "console/sound/tune_player.h", False),
            ("game/play.cpp", "screens/start_up.h", True),
            ("game/play.cpp", "platform/posix/posix_terminal.h", True),
            ("screens/start_up.cpp", "game/game_state.h", False),
            ("screens/start_up.cpp", "platform/posix/posix_terminal.h", True),
            ("platform/posix/posix_terminal.cpp", "console/platform.h", False),
            ("platform/posix/posix_terminal.cpp", "console/console.h", True),
            ("platform/posix/posix_terminal.cpp", "game/game_state.h", True),
            ("main.cpp", "platform/posix/posix_terminal.h", False),
            ("main.cpp", "screens/start_up.h", False),
            ("game/play.cpp", "game/missing.h", True),
        ]
        for including, header, refused in cases:
            with self.subTest(including=including, header=header), \
                    tempfile.TemporaryDirectory() as directory:
                src = pathlib.Path(directory)
                for path in HEADERS:
                    (src / path).parent.mkdir(parents=True, exist_ok=True)
                    (src / path).write_text("#pragma once\n")
                (src / including).parent.mkdir(parents=True, exist_ok=True)
                (src / including).write_text('#include <vector>\n#include "%s"\n' % header)
                faults = check_includes.faults_in(src)
                self.assertEqual(bool(faults), refused, faults)


if __name__ == "__main__":
    unittest.main()
