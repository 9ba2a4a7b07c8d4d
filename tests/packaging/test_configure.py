"""Setting up and configuring where something is missing, with stand-ins
for the tools that would be missing or old: what scripts/setup-deps says and
does when packages are missing and cannot be installed, what
scripts/configure says of an old CMake, and what CMake's configure says of a
compiler without the C++20 features the code uses and of a build without
ALSA. Nothing here installs anything or changes the build directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def write_program(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)
    return path


class StandIns(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quarndellix-configure-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)

    def run_with_stand_ins(self, command, extra_env=None):
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"], LC_ALL="C.UTF-8")
        env.update(extra_env or {})
        return subprocess.run(command, cwd=SOURCE, env=env, capture_output=True, text=True)


class SetupDepsTest(StandIns):
    """dpkg-query reports the packages of $MISSING as not installed; apt-get
    notes each call and fails as it does offline."""

    def setUp(self):
        super().setUp()
        self.apt_calls = os.path.join(self.work, "apt-calls")
        write_program(self.bin, "dpkg-query",
                      'for a; do last=$a; done\n'
                      'case " $MISSING " in *" $last "*) exit 1;; esac\n'
                      'echo "install ok installed"\n')
        write_program(self.bin, "apt-get",
                      'echo "$*" >> "$APT_CALLS"\n'
                      'echo "E: Unable to locate package $3" >&2\n'
                      'exit 100\n')

    def setup_deps(self, missing, *sets):
        return self.run_with_stand_ins(
            ["scripts/setup-deps", *sets],
            {"MISSING": " ".join(missing), "APT_CALLS": self.apt_calls,
             "SETUP_DEPS_LOG": os.path.join(self.work, "setup-deps.log")})

    def apt_was_called(self):
        return os.path.exists(self.apt_calls)

    def test_sets(self):
        lists = {}
        for name in ("build", "package", "test"):
            result = self.setup_deps([], "--list", name)
            self.assertEqual(result.returncode, 0, result.stderr)
            lists[name] = result.stdout.split()
        for package in ("g++", "cmake", "pkg-config", "libasound2-dev"):
            self.assertIn(package, lists["build"])
        for package in ("libgtest-dev", "clang-format", "clang-tidy", "lintian", "xterm", "xvfb"):
            self.assertIn(package, lists["test"])
            self.assertNotIn(package, lists["build"])
        self.assertIn("dpkg-dev", lists["package"])
        self.assertEqual(self.setup_deps([], "no-such-set").returncode, 2)

    def test_installed_packages_are_left_alone(self):
        result = self.setup_deps([], "build", "test")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        self.assertFalse(self.apt_was_called())

    def test_what_cannot_be_installed_is_named_with_the_command_that_installs_it(self):
        # (missing, sets asked for, exit status, named as required, named as wanted)
        cases = [
            (["sox", "tmux"], ["build"], 0, [], []),
            (["libasound2-dev"], ["build"], 0, [], ["libasound2-dev"]),
            (["cmake", "libasound2-dev"], ["build"], 1, ["cmake"], ["libasound2-dev"]),
            (["sox", "tmux"], ["build", "test"], 1, ["tmux", "sox"], []),
            (["libasound2-dev"], ["build", "test"], 1, ["libasound2-dev"], []),
        ]
        for missing, sets, status, required, wanted in cases:
            with self.subTest(missing=missing, sets=sets):
                if os.path.exists(self.apt_calls):
                    os.remove(self.apt_calls)
                result = self.setup_deps(missing, *sets)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                named = required + wanted
                if not named:
                    self.assertFalse(self.apt_was_called())
                    continue
                with open(self.apt_calls) as f:
                    calls = f.read().splitlines()
                # Tried once, then once more after updating the lists.
                self.assertEqual(calls[0].split()[:3], ["install", "-y", "-q"])
                self.assertEqual(sorted(calls[0].split()[4:]), sorted(named))
                lines = result.stderr.splitlines()
                if required:
                    self.assertIn("setup-deps: required and missing: " + " ".join(required), lines)
                if wanted:
                    self.assertIn("setup-deps: wanted and missing: " + " ".join(wanted)
                                  + " (the build goes on without them)", lines)
                command = [line for line in lines if line.startswith("setup-deps: to install them: ")]
                self.assertEqual(len(command), 1, result.stderr)
                self.assertTrue(command[0].endswith(
                    "apt-get install --no-install-recommends " + " ".join(named)), command[0])


class OldCMakeTest(StandIns):
    def test_an_old_cmake_is_named_with_the_version_needed_in_one_line(self):
        for found in ("3.18.4", "3.24.0"):
            with self.subTest(found=found):
                write_program(self.bin, "cmake", 'echo "cmake version %s"\n' % found)
                result = self.run_with_stand_ins(["scripts/configure", "release"])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(), [
                    "configure: CMake %s found; Quarndellix needs CMake 3.25 or later" % found])


class CMakeConfigureTest(StandIns):
    """Configures the project afresh in a folder of its own (no tests, no
    benchmarks, nothing built) and reads what it says."""

    def configure(self, *options, compiler=None):
        build = os.path.join(self.work, "build")
        return self.run_with_stand_ins(
            ["cmake", "-S", SOURCE, "-B", build, "-DQUARNDELLIX_TESTS=OFF", "-DQUARNDELLIX_BENCH=OFF",
             "-DCMAKE_CXX_COMPILER=" + (compiler or os.environ.get("QUARNDELLIX_CXX", "c++")),
             *options])

    def test_a_compiler_without_the_cxx20_features_is_named_in_one_line(self):
        # The real compiler held to C++17, which has std::to_chars for
        # integers but none of the others.
        real = os.environ.get("QUARNDELLIX_CXX", "c++")
        compiler = write_program(self.bin, "c++17", 'exec %s "$@" -std=c++17\n' % real)
        result = self.configure(compiler=compiler)
        self.assertNotEqual(result.returncode, 0)
        lines = [line for line in result.stderr.splitlines() if "lacks C++20 features" in line]
        self.assertEqual(len(lines), 1, result.stderr)
        missing = lines[0].split("lacks C++20 features the game uses: ")[1]
        cases = [
            ("std::span", True),
            ("defaulted comparisons", True),
            ("designated initialisers", True),
            ("std::to_chars", False),
        ]
        for feature, is_missing in cases:
            with self.subTest(feature=feature):
                self.assertEqual(feature in missing, is_missing, lines[0])

    def test_sound_is_said_in_one_line(self):
        # (options, what the line says)
        cases = [
            (["-DQUARNDELLIX_ALSA=OFF"], "-- Sound: none (QUARNDELLIX_ALSA is OFF): the game builds silent"),
            (["-DQUARNDELLIX_ALSA=ON"], "-- Sound: ALSA "),
        ]
        for options, said in cases:
            with self.subTest(options=options):
                result = self.configure(*options)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                lines = [line for line in result.stdout.splitlines() if line.startswith("-- Sound:")]
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertTrue(lines[0].startswith(said), lines[0])
                with open(os.path.join(self.work, "build", "CMakeCache.txt")) as f:
                    cache = f.read()
                self.assertIn("QUARNDELLIX_ALSA:BOOL=%s" % options[0].split("=")[1], cache)

    def test_without_alsa_headers_the_game_is_configured_silent(self):
        # pkg-config that finds no alsa.pc, as on a system without libasound2-dev.
        write_program(self.bin, "pkg-config",
                      'case "$*" in *--version*) echo 1.8.1; exit 0;; esac\nexit 1\n')
        result = self.configure("-DPKG_CONFIG_EXECUTABLE=" + os.path.join(self.bin, "pkg-config"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = [line for line in result.stdout.splitlines() if line.startswith("-- Sound:")]
        self.assertEqual(lines, ["-- Sound: none (libasound2-dev not found): the game builds silent"])


if __name__ == "__main__":
    unittest.main()
