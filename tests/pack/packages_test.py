#!/usr/bin/env python3
"""The packages as a user gets them: cpack run on this build tree into a
temporary folder; each Debian package's fields and files, lintian's verdict,
the programs and manual pages from a root the packages were unpacked into,
and the DOS zip."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

CPACK, BUILD = sys.argv.pop(1), pathlib.Path(sys.argv.pop(1))
HELP = "VEROVAVE /? - help"

# package: (libraries it must depend on, libraries it must not, its files)
DEBS = {
    "verovave": ({"libpci3", "libncursesw6"}, {"libunicorn2"}, {
        "usr/bin/verovave", "usr/share/man/man1/verovave.1.gz",
        "usr/share/verovave/dos/VEROVAVE.COM", "usr/share/verovave/dos/READ.ME",
        "usr/share/verovave/ansible/verovave-fleet.yml", "usr/share/doc/verovave/copyright", "usr/share/doc/verovave/changelog.gz"}),
    "verovave-sim": ({"libunicorn2", "libncursesw6"}, {"libpci3"}, {
        "usr/bin/verovave-sim", "usr/share/man/man1/verovave-sim.1.gz",
        "usr/share/doc/verovave-sim/machine.md", "usr/share/doc/verovave-sim/dos_pc.md",
        "usr/share/doc/verovave-sim/copyright", "usr/share/doc/verovave-sim/changelog.gz"}),
}


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def setUpModule():
    global tmp, out, root
    tmp = tempfile.TemporaryDirectory()
    out = pathlib.Path(tmp.name, "out")
    root = pathlib.Path(tmp.name, "root")
    made = subprocess.run([CPACK, "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(out)],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("cpack failed:\n" + made.stdout + made.stderr)
    for deb in out.glob("*.deb"):
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)


def tearDownModule():
    tmp.cleanup()


def deb(package):
    found = list(out.glob(package + "_*.deb"))
    assert len(found) == 1, f"{package}: {found}"
    return str(found[0])


class DebianPackages(unittest.TestCase):
    def test_fields_and_files(self):
        for package, (needed, foreign, files) in DEBS.items():
            with self.subTest(package):
                self.assertEqual(output("dpkg-deb", "-f", deb(package), "Package").strip(), package)
                depends = output("dpkg-deb", "-f", deb(package), "Depends")
                names = {d.split("(")[0].strip() for d in re.split(r"[,|]", depends)}
                self.assertLessEqual(needed, names, depends)
                self.assertFalse(foreign & names, depends)
                listing = [line.split() for line in output("dpkg-deb", "-c", deb(package)).splitlines()]
                entries = {e[5].removeprefix("./"): e for e in listing if not e[0].startswith("d")}
                self.assertEqual(set(entries), files)
                for name, entry in entries.items():
                    self.assertEqual(entry[1], "root/root", name)
                    executable = name.startswith("usr/bin/")
                    self.assertEqual(entry[0], "-rwxr-xr-x" if executable else "-rw-r--r--", name)

    def test_lintian_finds_no_error_or_warning(self):
        run = subprocess.run(["lintian", "--no-cfg", "--fail-on", "error,warning"]
                             + [deb(package) for package in DEBS],
                             capture_output=True, text=True)
        said = run.stdout + run.stderr
        self.assertEqual([line for line in said.splitlines() if line[:2] in ("E:", "W:")], [], said)
        self.assertEqual(run.returncode, 0, said)

    def test_each_manual_page_is_headed_with_its_program(self):
        for package in DEBS:
            with self.subTest(package):
                page = root / f"usr/share/man/man1/{package}.1.gz"
                shown = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                                       env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80"})
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stdout.split()[0], package.upper() + "(1)", shown.stdout[:200])

    def test_programs_run_from_the_unpacked_root(self):
        com = str(root / "usr/share/verovave/dos/VEROVAVE.COM")
        # (command under the root, what its output holds); the menu's 3 ends
        # the emulator's program with 0, where running out of keys gives 99
        runs = [
            (["usr/bin/verovave", "/?"], HELP),
            (["usr/bin/verovave-sim", "--keys", "3"], ""),
            (["usr/bin/verovave-sim", "--dos", com, "/?"], HELP),
        ]
        for command, shown in runs:
            with self.subTest(" ".join(command)), tempfile.TemporaryDirectory() as work:
                run = subprocess.run([str(root / command[0])] + command[1:], cwd=work,
                                     env={**os.environ, "XDG_STATE_HOME": work},
                                     capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn(shown, run.stdout)


class DosFileSet(unittest.TestCase):
    def test_zip(self):
        found = list(out.glob("verovave-dos-*.zip"))
        self.assertEqual(len(found), 1, found)
        with zipfile.ZipFile(found[0]) as z:
            self.assertEqual(sorted(z.namelist()), ["READ.ME", "VEROVAVE.COM"])
            self.assertEqual(z.read("VEROVAVE.COM"), (BUILD / "bin/VEROVAVE.COM").read_bytes())
            text = z.read("READ.ME")
        # Plain ASCII, which code page 437 reads the same; DOS line ends only.
        self.assertTrue(all(b < 0x80 for b in text))
        self.assertTrue(text.endswith(b"\r\n"))
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        self.assertEqual(text.count(b"\r"), text.count(b"\r\n"))
        # Every switch of the program's help is explained.
        helped = subprocess.run([str(BUILD / "bin/verovave"), "/?"], capture_output=True,
                                text=True, check=True).stdout
        for line in helped.splitlines():
            words = line.split()
            words = words[2:] if words[:2] == ["Syntax:", "VEROVAVE"] else words
            if words and words[0].startswith(("/", "--")):
                self.assertRegex(text.decode(), r"(?<!\S)" + re.escape(words[0]) + r"(?![\w])", words[0])


if __name__ == "__main__":
    unittest.main()
