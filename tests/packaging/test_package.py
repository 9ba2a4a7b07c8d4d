"""The Debian package as built by cpack from the build directory, and what
`cmake --install --strip` (make install) puts in place: lintian's verdict,
where each file goes, how the files are compressed and stripped, the
control fields, and the hardening of the binary."""

import configparser
import gzip
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("QUARNDELLIX_BIN_DIR", "")
VERSION = os.environ.get("QUARNDELLIX_VERSION", "")

# Every file of the package, under /usr.
EXPECTED_FILES = {
    "usr/games/quarndellix",
    "usr/share/man/man6/quarndellix.6.gz",
    "usr/share/applications/quarndellix.desktop",
    "usr/share/icons/hicolor/scalable/apps/quarndellix.svg",
    "usr/share/doc/quarndellix/copyright",
    "usr/share/doc/quarndellix/changelog.gz",
    "usr/share/doc/quarndellix/changelog.Debian.gz",
    "usr/share/lintian/overrides/quarndellix",
}

# Compressed files and the sources they must decompress to.
COMPRESSED = {
    "usr/share/man/man6/quarndellix.6.gz": "docs/quarndellix.6",
    "usr/share/doc/quarndellix/changelog.gz": "packaging/changelog",
    "usr/share/doc/quarndellix/changelog.Debian.gz": "packaging/changelog.Debian",
}


# readelf's name of a binary's machine, and the Debian architecture built for it.
DEBIAN_ARCHITECTURES = {
    "Advanced Micro Devices X86-64": "amd64",
    "AArch64": "arm64",
    "ARM": "armhf",
}


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise RuntimeError("QUARNDELLIX_BIN_DIR is not set: point it at the build directory")
        cls.work = tempfile.mkdtemp(prefix="quarndellix-package-")
        # Packaged and installed with the umask Debian gives a normal user,
        # which lets the group write: the files' modes must not follow it.
        saved_umask = os.umask(0o002)
        try:
            cls.build_and_install()
        finally:
            os.umask(saved_umask)

    @classmethod
    def build_and_install(cls):
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work)
        debs = [name for name in os.listdir(cls.work) if name.endswith(".deb")]
        if len(debs) != 1:
            raise RuntimeError("cpack made %r, not one .deb" % debs)
        cls.deb = os.path.join(cls.work, debs[0])
        cls.unpacked = os.path.join(cls.work, "unpacked")
        run("dpkg-deb", "-x", cls.deb, cls.unpacked)
        cls.control = {}
        field = None
        for line in run("dpkg-deb", "-f", cls.deb).stdout.splitlines():
            if line.startswith(" ") and field:
                cls.control[field] += "\n" + line
            else:
                field, _, value = line.partition(": ")
                cls.control[field] = value
        cls.staged = os.path.join(cls.work, "staged")
        run("cmake", "--install", BUILD, "--prefix", "/usr", "--strip",
            env=dict(os.environ, DESTDIR=cls.staged))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def packaged(self, path):
        return os.path.join(self.unpacked, path)

    def test_lintian_reports_no_error_warning_or_missing_hardening(self):
        result = subprocess.run(["lintian", "--display-info", self.deb],
                                capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
        bad = [line for line in tags if line.startswith(("E:", "W:")) or "hardening-no-" in line]
        self.assertEqual(bad, [], "lintian said:\n" + result.stdout + result.stderr)
        self.assertNotIn(result.returncode, (1,), result.stdout + result.stderr)

    def test_files_are_where_debian_puts_a_game(self):
        self.assertEqual(files_under(self.unpacked), EXPECTED_FILES)

    def test_make_install_puts_the_same_files_in_the_same_places(self):
        self.assertEqual(files_under(self.staged), EXPECTED_FILES)
        for path in sorted(EXPECTED_FILES):
            with self.subTest(path=path):
                with open(self.packaged(path), "rb") as packaged, \
                        open(os.path.join(self.staged, path), "rb") as staged:
                    self.assertEqual(packaged.read(), staged.read())
                # The same modes, and those Debian expects: 0755 for the
                # binary, 0644 for the rest.
                mode = os.stat(os.path.join(self.staged, path)).st_mode & 0o777
                self.assertEqual(mode, os.stat(self.packaged(path)).st_mode & 0o777)
                self.assertEqual(mode, 0o755 if path.startswith("usr/games/") else 0o644)
        for root in (self.staged, self.unpacked):
            for directory, _, _ in os.walk(root):
                with self.subTest(directory=directory):
                    self.assertEqual(os.stat(directory).st_mode & 0o777, 0o755)

    def test_compressed_files_have_no_name_or_time_and_hold_their_source(self):
        for path, source in sorted(COMPRESSED.items()):
            with self.subTest(path=path):
                with open(self.packaged(path), "rb") as f:
                    data = f.read()
                self.assertEqual(data[:3], b"\x1f\x8b\x08", "not gzip")
                flags, mtime = data[3], data[4:8]
                self.assertEqual(flags & 0x08, 0, "the original file name is stored (gzip without -n)")
                self.assertEqual(mtime, b"\0\0\0\0", "a time stamp is stored (gzip without -n)")
                with open(os.path.join(SOURCE, source), "rb") as f:
                    self.assertEqual(gzip.decompress(data), f.read())

    def test_binary_is_stripped_and_hardened(self):
        binary = self.packaged("usr/games/quarndellix")
        self.assertEqual(os.stat(binary).st_mode & 0o777, 0o755)
        sections = run("readelf", "-W", "-S", binary).stdout
        header = run("readelf", "-W", "-h", binary).stdout
        dynamic = run("readelf", "-W", "-d", binary).stdout
        segments = run("readelf", "-W", "-l", binary).stdout
        symbols = run("readelf", "-W", "--dyn-syms", binary).stdout
        checks = [
            ("no symbol table (stripped)", ".symtab" not in sections),
            ("no debugging sections", ".debug_" not in sections),
            ("no .comment section", ".comment" not in sections),
            ("position-independent (PIE)", re.search(r"Type:\s+DYN", header) is not None
             and "PIE" in dynamic),
            ("bound at start-up (bindnow)", re.search(r"\bBIND_NOW\b|Flags: NOW", dynamic) is not None),
            ("read-only relocations (relro)", "GNU_RELRO" in segments),
            ("stack protector", "__stack_chk_fail" in symbols),
        ]
        for name, passed in checks:
            with self.subTest(check=name):
                self.assertTrue(passed, name)

    def test_every_source_of_the_game_is_compiled_fortified(self):
        # The game passes the C library only sizes the compiler checks as it
        # builds, so the binary holds no fortified call to look for (and
        # lintian's hardening-no-fortify-functions is overridden): what
        # fortifies the next call that needs a run-time check is the flags.
        with open(os.path.join(BUILD, "compile_commands.json")) as f:
            commands = json.load(f)
        game = os.path.join(SOURCE, "src") + os.sep
        sources = [c for c in commands if os.path.abspath(c["file"]).startswith(game)]
        self.assertNotEqual(sources, [], "no source of the game in compile_commands.json")
        for command in sources:
            with self.subTest(file=os.path.relpath(command["file"], SOURCE)):
                flags = command.get("command") or " ".join(command["arguments"])
                self.assertRegex(flags, r"(^|\s)-D_FORTIFY_SOURCE=[23](\s|$)")
                self.assertRegex(flags, r"(^|\s)-O[123s](\s|$)", "fortification needs optimising")

    def test_architecture_is_the_binarys(self):
        # A cross-compiled package is the target's, not the build machine's.
        header = run("readelf", "-W", "-h", self.packaged("usr/games/quarndellix")).stdout
        machine = re.search(r"^\s*Machine:\s*(.*?)\s*$", header, re.M).group(1)
        architecture = DEBIAN_ARCHITECTURES.get(machine)
        self.assertIsNotNone(architecture, "no Debian architecture known for " + machine)
        self.assertEqual(self.control.get("Architecture"), architecture)
        if architecture == "armhf":
            self.assertIn("hard-float ABI", header)

    def test_dependencies_are_the_packages_of_the_libraries_the_binary_needs(self):
        # Each shared library the binary needs, as the package of the
        # package's architecture that holds it (as on a system of that
        # architecture), and nothing else: not a cross compiler's copy, nor
        # the build machine's. The lowest versions come from those packages'
        # symbols files, the same that a native build reads.
        architecture = self.control["Architecture"]
        dynamic = run("readelf", "-W", "-d", self.packaged("usr/games/quarndellix")).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", dynamic)
        self.assertNotEqual(needed, [])
        owners = set()
        for library in needed:
            found = subprocess.run(["dpkg-query", "-S", "*/" + library],
                                   capture_output=True, text=True).stdout
            holders = {line.split(":")[0] for line in found.splitlines()
                       if line.split(": ")[0].endswith(":" + architecture)
                       and line.split(": ", 1)[1].split("/")[-1] == library}
            self.assertEqual(len(holders), 1, "%s of %s is held by %r" % (library, architecture, holders))
            owners |= holders
        depends = {item.split()[0] for item in self.control.get("Depends", "").split(", ") if item}
        self.assertEqual(depends, owners, self.control.get("Depends"))

    def test_control_fields(self):
        version = self.control.get("Version", "")
        with open(os.path.join(SOURCE, "packaging", "changelog.Debian")) as f:
            first_entry = f.readline()
        entry = re.match(r"^quarndellix \(([^)]+)\) \w+; urgency=\w+$", first_entry)
        self.assertIsNotNone(entry, first_entry)
        self.assertEqual(version, entry.group(1), "the package and its changelog disagree")
        if VERSION:
            self.assertEqual(version.split("-")[0], VERSION)
        # Not native: the version has a Debian release, and both changelogs ship.
        self.assertRegex(version, r"^[0-9][0-9.]*-[0-9]+$")
        self.assertEqual(self.control.get("Section"), "games")
        self.assertRegex(self.control.get("Maintainer", ""), r"^[^<>@]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>$")
        # The sound libraries, loaded at the first tune, are recommended, and
        # the game depends on neither.
        depends = self.control.get("Depends", "")
        for library in ("libpulse", "libasound"):
            self.assertNotIn(library, depends)
        recommends = [r.strip() for r in self.control.get("Recommends", "").split(",")]
        for library in ("libpulse0", "libasound2"):
            self.assertIn(library, recommends)
        description = self.control.get("Description", "").split("\n")
        self.assertTrue(description[0].strip())
        self.assertGreaterEqual(len([line for line in description[1:] if line.strip()]), 2,
                                "no extended description")

    def test_copyright_is_machine_readable_and_says_mit(self):
        with open(self.packaged("usr/share/doc/quarndellix/copyright")) as f:
            text = f.read()
        paragraphs = [p for p in text.split("\n\n") if p.strip()]
        self.assertTrue(paragraphs[0].startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        files = [p for p in paragraphs if p.startswith("Files: ")]
        self.assertEqual(len(files), 1)
        self.assertIn("Copyright: 2026 the Quarndellix developers", files[0])
        self.assertIn("License: Expat", files[0])
        # The licence text is the one of LICENSE, as Debian writes it.
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read().split("\n\n", 2)[2]
        licence_paragraph = [p for p in paragraphs if p.startswith("License: Expat\n")]
        self.assertEqual(len(licence_paragraph), 1)
        body = "\n".join(line[1:] for line in licence_paragraph[0].split("\n")[1:])
        self.assertEqual(body.replace("\n.\n", "\n\n").strip(), licence.strip())

    def test_desktop_entry_opens_the_installed_game_in_a_terminal(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.packaged("usr/share/applications/quarndellix.desktop"))
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Type"], "Application")
        self.assertEqual(desktop["Terminal"], "true")
        categories = desktop["Categories"].rstrip(";").split(";")
        for category in ("Game", "Education"):
            self.assertIn(category, categories)
        program = desktop["Exec"].split()[0]
        self.assertTrue(os.path.isfile(self.packaged(os.path.join("usr/games", program))),
                        "Exec names %r, which the package does not have in /usr/games" % program)
        icon = "usr/share/icons/hicolor/scalable/apps/%s.svg" % desktop["Icon"]
        self.assertTrue(os.path.isfile(self.packaged(icon)), icon)


if __name__ == "__main__":
    unittest.main()
