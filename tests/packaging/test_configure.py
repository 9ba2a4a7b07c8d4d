"""Setting up and configuring where something is missing, with stand-ins
for the tools that would be missing or old: what scripts/setup-deps says and
does when packages are missing and cannot be installed, what
scripts/configure says of an old CMake, and what CMake's configure says of a
compiler without the C++20 features the code uses and of a build without
ALSA. Nothing here installs anything or changes the build directory."""

import os
import pty
import select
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


# What scripts/setup-deps runs besides the stand-ins: the tests put only
# these and the stand-ins on its PATH, so that a sudo (or apt-get) of the
# machine running the tests is never found.
SETUP_DEPS_TOOLS = ("bash", "dirname", "env", "grep", "awk", "mkdir", "date", "tail", "sed", "cat",
                    "true")


class SetupDepsTest(StandIns):
    """dpkg-query reports the packages of $MISSING as not installed; apt-get
    notes each call and fails as it does offline; id says the user is $ID_U
    (0 for root); sudo, when $SUDO is set, is a stand-in that notes each call
    and acts as $SUDO says: "nopasswd" runs the command, "refuse" asks for a
    password (read from its standard input with -S) and then refuses, as for
    a user without the right, "password" runs the command given the password
    "secret" and keeps no time stamp, as with timestamp_timeout=0."""

    def setUp(self):
        super().setUp()
        self.apt_calls = os.path.join(self.work, "apt-calls")
        self.sudo_calls = os.path.join(self.work, "sudo-calls")
        write_program(self.bin, "dpkg-query",
                      'for a; do last=$a; done\n'
                      'case " $MISSING " in *" $last "*) exit 1;; esac\n'
                      'echo "install ok installed"\n')
        write_program(self.bin, "apt-get",
                      'echo "$*" >> "$APT_CALLS"\n'
                      'echo "E: Unable to locate package $3" >&2\n'
                      'exit 100\n')
        write_program(self.bin, "id",
                      'case "$1" in -u) echo "$ID_U";; -un) echo player;; *) echo "uid=$ID_U";; esac\n')
        for tool in SETUP_DEPS_TOOLS:
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))

    def setup_deps(self, missing, *sets, uid=0, sudo=None, terminal=False, answer=b"secret\n"):
        """Runs the script with stand-ins; its standard input is not a
        terminal unless asked (then the result is from run_in_terminal)."""
        if sudo:
            write_program(self.bin, "sudo", SUDO_STAND_IN[sudo])
        env = {"PATH": self.bin, "MISSING": " ".join(missing), "APT_CALLS": self.apt_calls,
               "SUDO_CALLS": self.sudo_calls,
               "ID_U": str(uid), "SETUP_DEPS_LOG": os.path.join(self.work, "setup-deps.log")}
        if terminal:
            return run_in_terminal(["scripts/setup-deps", *sets], dict(os.environ, **env),
                                   answer=answer)
        full_env = dict(os.environ, LC_ALL="C.UTF-8")
        full_env.update(env)
        return subprocess.run(["scripts/setup-deps", *sets], cwd=SOURCE, env=full_env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)

    def calls(self, path):
        if not os.path.exists(path):
            return []
        with open(path) as f:
            lines = f.read().splitlines()
        os.remove(path)
        return lines

    def test_sets(self):
        lists = {}
        for name in ("build", "package", "test", "web"):
            result = self.setup_deps([], "--list", name)
            self.assertEqual(result.returncode, 0, result.stderr)
            lists[name] = result.stdout.split()
        for package in ("g++", "cmake", "ninja-build", "pkg-config", "libasound2-dev"):
            self.assertIn(package, lists["build"])
        for package in ("libgtest-dev", "clang-format-19", "clang-tidy-19", "lintian", "xterm", "xvfb"):
            self.assertIn(package, lists["test"])
            self.assertNotIn(package, lists["build"])
        self.assertIn("dpkg-dev", lists["package"])
        for package in ("emscripten", "chromium"):
            self.assertIn(package, lists["web"])
        self.assertEqual(self.setup_deps([], "no-such-set").returncode, 2)

    def test_installed_packages_are_left_alone(self):
        for uid, sudo in ((0, None), (1000, None), (1000, "refuse")):
            with self.subTest(uid=uid, sudo=sudo):
                result = self.setup_deps([], "build", "test", uid=uid, sudo=sudo)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
                self.assertEqual(self.calls(self.apt_calls), [])
                self.assertEqual(self.calls(self.sudo_calls), [])

    def test_what_cannot_be_installed_is_named_with_the_command_that_installs_it(self):
        # As root. (missing, sets asked for, exit status, named as required, named as wanted)
        cases = [
            (["sox", "tmux"], ["build"], 0, [], []),
            (["libasound2-dev"], ["build"], 0, [], ["libasound2-dev"]),
            (["cmake", "libasound2-dev"], ["build"], 1, ["cmake"], ["libasound2-dev"]),
            (["sox", "tmux"], ["build", "test"], 1, ["tmux", "sox"], []),
            (["libasound2-dev"], ["build", "test"], 1, ["libasound2-dev"], []),
            (["sox", "chromium"], ["build", "test", "web"], 1, ["sox", "chromium"], []),
        ]
        for missing, sets, status, required, wanted in cases:
            with self.subTest(missing=missing, sets=sets):
                result = self.setup_deps(missing, *sets)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                named = required + wanted
                calls = self.calls(self.apt_calls)
                if not named:
                    self.assertEqual(calls, [])
                    continue
                # Tried once, then the lists are updated (which fails
                # offline too, so the second try is not made); each call
                # waits for another apt's lock rather than failing on it.
                lock_wait = "-o DPkg::Lock::Timeout=600 "
                self.assertTrue(all(call.startswith(lock_wait) for call in calls), calls)
                calls = [call[len(lock_wait):] for call in calls]
                self.assertEqual([call.split()[0] for call in calls], ["install", "update"])
                self.assertEqual(calls[0].split()[:3], ["install", "-y", "-q"])
                self.assertEqual(sorted(calls[0].split()[4:]), sorted(named))
                lines = result.stderr.splitlines()
                self.assertEqual(lines[0], "setup-deps: cannot install the packages of the sets %s"
                                 " (apt-get failed, its output is in %s)"
                                 % (" ".join(sets), os.path.join(self.work, "setup-deps.log")))
                if required:
                    self.assertIn("setup-deps: required and missing: " + " ".join(required), lines)
                if wanted:
                    self.assertIn("setup-deps: wanted and missing: " + " ".join(wanted)
                                  + " (the build goes on without them)", lines)
                self.assertEqual(lines[-1], "setup-deps: to install them: apt-get update && "
                                 "apt-get install --no-install-recommends " + " ".join(named))

    def test_a_user_is_told_what_failed_and_a_command_they_can_run(self):
        # (sudo stand-in or None for no sudo, apt-get called through sudo,
        #  why it failed, how to install)
        admin = "ask an administrator to run, as root: apt-get update && apt-get install"
        cases = [
            (None, False, "you are not root, and sudo is not installed", admin),
            ("refuse", False,
             "you are not root, and sudo asks for a password with no terminal to ask on", admin),
            ("nopasswd", True, "apt-get failed, its output is in ",
             "sudo apt-get update && sudo apt-get install"),
        ]
        for sudo, through_sudo, why, how in cases:
            with self.subTest(sudo=sudo):
                result = self.setup_deps(["tmux"], "build", "test", uid=1000, sudo=sudo)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = result.stderr.splitlines()
                self.assertTrue(lines[0].startswith(
                    "setup-deps: cannot install the packages of the sets build test (" + why),
                    result.stderr)
                self.assertEqual(lines[-1], "setup-deps: to install them: " + how
                                 + " --no-install-recommends tmux")
                self.assertEqual(len(self.calls(self.apt_calls)), 2 if through_sudo else 0)
                sudo_calls = self.calls(self.sudo_calls)
                if sudo:
                    self.assertTrue(all(call.startswith("-n ") for call in sudo_calls), sudo_calls)

    def test_a_password_is_asked_once(self):
        # (sudo stand-in, exit status, what the last line of the output says)
        cases = [
            ("refuse", 1, "setup-deps: to install them: ask an administrator to run, as root: "
             "apt-get update && apt-get install --no-install-recommends tmux"),
            ("password", 1, "setup-deps: to install them: sudo apt-get update && "
             "sudo apt-get install --no-install-recommends tmux"),
            ("mistyped", 1, "setup-deps: to install them: sudo apt-get update && "
             "sudo apt-get install --no-install-recommends tmux"),
        ]
        for sudo, status, last in cases:
            with self.subTest(sudo=sudo):
                returncode, output = self.setup_deps(
                    ["tmux"], "build", "test", uid=1000, sudo="password" if sudo == "mistyped" else sudo,
                    terminal=True, answer=b"secreT\n" if sudo == "mistyped" else b"secret\n")
                self.assertEqual(returncode, status, output)
                self.assertEqual(output.count("password for player"), 1, output)
                self.assertEqual(output.splitlines()[-1], last, output)
                self.assertNotIn("secret", output)
                asked = [call for call in self.calls(self.sudo_calls) if not call.startswith("-n ")]
                self.assertEqual(asked[0], "-S -p  -v")
                # Then every call to apt-get is given the password again.
                self.assertTrue(all(call.startswith("-S -p  ") for call in asked), asked)
                if sudo == "refuse":
                    self.assertIn("(sudo refused: player is not in the sudoers file.)", output)
                    self.assertEqual(self.calls(self.apt_calls), [])
                elif sudo == "mistyped":
                    self.assertIn("(sudo refused: sudo: 1 incorrect password attempt)", output)
                    self.assertEqual(self.calls(self.apt_calls), [])
                else:
                    self.assertEqual(len(self.calls(self.apt_calls)), 2)


SUDO_STAND_IN = {
    "nopasswd": 'echo "$*" >> "$SUDO_CALLS"\n'
                '[ "$1" = -n ] && shift\n'
                'exec "$@"\n',
    "refuse": 'echo "$*" >> "$SUDO_CALLS"\n'
              'case " $* " in *" -n "*) echo "sudo: a password is required" >&2; exit 1;; esac\n'
              'read -r password\n'
              'echo "player is not in the sudoers file." >&2\n'
              'exit 1\n',
    "password": 'echo "$*" >> "$SUDO_CALLS"\n'
                'case " $* " in *" -n "*) echo "sudo: a password is required" >&2; exit 1;; esac\n'
                'read -r password\n'
                '[ "$password" = secret ] || { echo "sudo: 1 incorrect password attempt" >&2; exit 1; }\n'
                'shift 3\n'
                '[ "$1" = -v ] || exec "$@"\n',
}


def run_in_terminal(argv, env, answer):
    """Runs argv with a pseudo-terminal as its standard input, output and
    error, answers the first prompt that asks for a password, and returns
    its exit status and everything it wrote."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(SOURCE)
            os.execve(os.path.join(SOURCE, argv[0]), argv, env)
        finally:
            os._exit(127)
    output = b""
    answered = False
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], 10)
            if not ready:
                raise AssertionError("no output for 10 s: %r" % output)
            try:
                data = os.read(fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not data:
                break
            output += data
            if not answered and b"password for" in output:
                os.write(fd, answer)
                answered = True
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    return os.waitstatus_to_exitcode(status), output.decode("utf-8", "replace").replace("\r\n", "\n")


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
