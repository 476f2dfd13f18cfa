#!/usr/bin/env python3
"""Every shell example of the README run as written, from a fresh folder laid
out as the checkout is (scripts/, and build/ this build tree), with a fresh
default machine. Each must end with status 0. A transcript (lines after
"$ ") runs command by command, and the output it shows must be what the
command writes on standard output; any other example runs whole under bash
-e on an 80x25 terminal, where the menu's Exit (3) answers the program's
menu. Examples that need root, real hardware, an installation or the whole
test run are left out by SKIPPED, each for its reason: a new example runs
unless it is named there."""
import fcntl
import os
import pathlib
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ROOT / "build").resolve()
TIMEOUT = 300  # seconds for one example; run.sh may have a build to bring up to date

# (what an example holds, why it is not run)
SKIPPED = [
    (r"^(\$ )?(sudo )?verovave(?![-\w])", "the Linux program: root and a card"),
    (r"\bsudo\b", "root: installs packages or the programs"),
    (r"^VEROVAVE /\?", "the program's help text, not a command"),
    (r"^emulator> ", "typed at the emulator's own prompt, not in a shell"),
    (r"^scripts/test\.sh$|^ctest ", "runs the tests, this one among them"),
    (r"--target package", "makes the packages in the checkout: the test packages makes them"),
    (r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d VEROVAVE", "a line of a log file, not a command"),
    (r"^ansible-playbook ", "PCs with cards to update: the test fleet_playbook runs it on the emulated PC"),
]


def examples(text):
    """The README's indented blocks, unindented, each with its line number."""
    blocks, lines = [], text.splitlines()
    k = 0
    while k < len(lines):
        starts = lines[k].startswith("    ") and (k == 0 or lines[k - 1].strip() == "")
        if not starts:
            k += 1
            continue
        first, block = k + 1, []
        while k < len(lines) and (lines[k].startswith("    ") or lines[k].strip() == ""):
            block.append(lines[k][4:])
            k += 1
        while block and block[-1].strip() == "":
            block.pop()
        blocks.append((first, "\n".join(block) + "\n"))
    return blocks


def skipped(example):
    for pattern, reason in SKIPPED:
        if re.search(pattern, example, re.MULTILINE):
            return reason
    return None


def transcript(example):
    """[(command, output shown)] of a block of "$ " lines, else None."""
    if not example.startswith("$ "):
        return None
    steps = []
    for line in example.splitlines():
        if line == "$" or line.startswith("$ "):
            steps.append([line[2:], []])
        else:
            steps[-1][1].append(line)
    return [(command, "".join(l + "\n" for l in shown)) for command, shown in steps if command]


def checkout_like(work):
    (work / "scripts").symlink_to(ROOT / "scripts")
    (work / "build").symlink_to(BUILD)
    return {**os.environ, "XDG_STATE_HOME": str(work / "state"), "TERM": "xterm"}


def on_terminal(script, cwd, env):
    """Runs `script` under bash -e on a new 80x25 terminal; answers each menu
    with its Exit. Gives the exit status and what the terminal showed."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    child = subprocess.Popen(["bash", "-e", "-c", script], cwd=cwd, env=env, stdin=slave,
                             stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    shown, answered = b"", 0
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1)
            if ready:
                try:
                    data = os.read(master, 4096)
                except OSError:  # the terminal's last holder has gone
                    break
                if not data:
                    break
                shown += data
                if shown.count(b"Please Select") > answered:
                    answered += 1
                    os.write(master, b"3")
            elif child.poll() is not None:
                break
        else:
            os.killpg(child.pid, signal.SIGKILL)
        return child.wait(), shown.decode(errors="replace")
    finally:
        os.close(master)


class ReadmeExamples(unittest.TestCase):
    def test_each_example_runs_as_written(self):
        found = examples((ROOT / "README.md").read_text())
        self.assertTrue(found)
        for line, example in found:
            reason = skipped(example)
            with self.subTest(f"README.md:{line}"):
                if reason:
                    self.skipTest(reason)
                with tempfile.TemporaryDirectory() as tmp:
                    work = pathlib.Path(tmp)
                    env = checkout_like(work)
                    steps = transcript(example)
                    if steps is None:
                        code, shown = on_terminal(example, work, env)
                        self.assertEqual(code, 0, example + shown[-2000:])
                        continue
                    for command, output in steps:
                        run = subprocess.run(["bash", "-e", "-c", command], cwd=work, env=env,
                                             capture_output=True, text=True,
                                             stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                        self.assertEqual(run.returncode, 0, command + "\n" + run.stderr)
                        self.assertEqual(run.stdout, output, command)


if __name__ == "__main__":
    unittest.main()
