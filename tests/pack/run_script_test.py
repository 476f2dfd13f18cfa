#!/usr/bin/env python3
"""scripts/run.sh started from another folder: the emulated PC runs there, so
C: and relative names lead into that folder, not into the checkout. The
script is pointed at this build tree (VV_BUILD_DIR), already built, so it
must also stay silent."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else str(ROOT / "build")
BLOCK = 16 * 1024


def image():
    """One 16 KB block: the option ROM signature, bytes summing to zero."""
    data = bytearray((i * 7 + 3) & 0xFF for i in range(BLOCK))
    data[0:3] = b"\x55\xAA\x20"
    data[-1] = 0
    data[-1] = -sum(data) & 0xFF
    return bytes(data)


MACHINE = """{
  "cards": [ { "device": "0x4B34", "chip": "W29C", "rom_kb": 64, "flash": "card0.rom" } ],
  "drives": { "A": { "disk": "none" } }
}
"""


class RunScript(unittest.TestCase):
    def test_a_batch_update_finds_its_file_in_the_callers_folder(self):
        # (machine file as named, image as named): each leads to where run.sh
        # was started, C: there as much as a relative path
        for machine, name in ((None, "c:\\x.bin"), ("../machines/m.json", "x.bin")):
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                lab = pathlib.Path(tmp, "lab")
                machines = pathlib.Path(tmp, "machines")
                lab.mkdir()
                machines.mkdir()
                (machines / "m.json").write_text(MACHINE)
                (machines / "card0.rom").write_bytes(b"\xFF" * 128 * 1024)
                (lab / "x.bin").write_bytes(image())
                machine = machine or str(machines / "m.json")
                run = subprocess.run(
                    [str(ROOT / "scripts/run.sh"), "--machine", machine, "/v", "/f", name],
                    cwd=lab, env={**os.environ, "VV_BUILD_DIR": BUILD},
                    capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn("Pass!", run.stdout)
                self.assertEqual(run.stderr, "")
                self.assertEqual((machines / "card0.rom").read_bytes()[:BLOCK], image())


if __name__ == "__main__":
    unittest.main()
