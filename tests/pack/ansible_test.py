#!/usr/bin/env python3
"""The fleet playbook (ansible/verovave-fleet.yml) run twice by ansible-core
against this machine, its program the emulated PC of this build tree: the
first run finds the card that differs from the image, backs up and updates
that card alone and fetches its backup; the second finds every card holding
the image and changes nothing."""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ROOT / "build").resolve()
PLAYBOOK = ROOT / "ansible" / "verovave-fleet.yml"
CHIP = 128 * 1024


def image(size=32768, seed=3):
    """An option ROM naming 1C7E:4B34 in its PCI data, summing to 0."""
    data = bytearray((k * seed + 1) & 0xFF for k in range(size))
    data[0:3] = bytes([0x55, 0xAA, size // 512])
    data[0x18:0x1A] = (0x40).to_bytes(2, "little")
    pcir = b"PCIR" + bytes([0x7E, 0x1C, 0x34, 0x4B, 0, 0, 0x18, 0, 0, 0, 0x80, 0x01,
                            size // 512 & 0xFF, size // 512 >> 8, 1, 0, 0x80, 0, 0, 0])
    data[0x40:0x40 + len(pcir)] = pcir
    data[-1] = 0
    data[-1] = -sum(data) & 0xFF
    return bytes(data)


def on_chip(rom):
    return rom + b"\xFF" * (CHIP - len(rom))


class Playbook(unittest.TestCase):
    def play(self, work, env):
        run = subprocess.run(["ansible-playbook", "-i", "localhost,", "-c", "local", str(PLAYBOOK),
                              "-e", "@" + str(work / "vars.json")],
                             cwd=work, env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        recap = re.search(r"localhost\s*: ok=\d+\s+changed=(\d+)\s+unreachable=0\s+failed=0", run.stdout)
        self.assertIsNotNone(recap, run.stdout)
        return int(recap.group(1)), run.stdout

    def test_first_run_updates_and_fetches_second_changes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp)
            host, fetched = work / "host", work / "fetched"
            host.mkdir()
            new = image()
            (work / "new.bin").write_bytes(new)
            # Card 1 holds the image already, card 2 an older ROM.
            old = [on_chip(new), on_chip(image(seed=5))]
            for k, rom in enumerate(old):
                (host / f"card{k}.rom").write_bytes(rom)
            (host / "m.json").write_text(json.dumps({
                "cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "flash": "card0.rom"},
                          {"device": "0x4B34", "chip": "MX29F", "rom_kb": 128, "flash": "card1.rom"}],
                "drives": {"A": {"disk": "none"}, "C": {"dir": "."}}, "current_drive": "C"}))
            (work / "vars.json").write_text(json.dumps({
                "verovave_image": str(work / "new.bin"), "verovave_dir": str(host),
                "verovave_backups": str(fetched),
                "verovave_command": [str(BUILD / "bin" / "verovave-sim"), "--machine", str(host / "m.json"), "--"]}))
            env = {**os.environ, "ANSIBLE_NOCOLOR": "1", "ANSIBLE_HOME": str(work / "ansible"),
                   "ANSIBLE_LOCAL_TEMP": str(work / "ansible" / "tmp")}

            changed, out = self.play(work, env)
            self.assertGreater(changed, 0, out)
            self.assertIn("2 card(s); card(s) 2 differed: backed up and updated", out)
            # Card 1 untouched, card 2 holding the image.
            self.assertEqual((host / "card0.rom").read_bytes(), old[0])
            self.assertEqual((host / "card1.rom").read_bytes(), new + old[1][len(new):])
            runs = list((fetched / "localhost").iterdir())
            self.assertEqual(len(runs), 1, runs)
            # The backup is card 2's ROM as it was, in whole blocks.
            self.assertEqual([f.name for f in runs[0].iterdir()], ["bak2.bin"])
            backup = (runs[0] / "bak2.bin").read_bytes()
            self.assertGreaterEqual(len(backup), len(new))
            self.assertEqual(backup, old[1][:len(backup)])

            cards = [(host / f"card{k}.rom").read_bytes() for k in range(2)]
            changed, out = self.play(work, env)
            self.assertEqual(changed, 0, out)
            self.assertIn("every card holds the image, nothing changed", out)
            self.assertEqual([(host / f"card{k}.rom").read_bytes() for k in range(2)], cards)
            self.assertEqual(list((fetched / "localhost").iterdir()), runs)


if __name__ == "__main__":
    if shutil.which("ansible-playbook") is None:
        sys.exit("ansible-playbook is not installed (scripts/deps.sh test installs ansible-core)")
    unittest.main()
