#!/usr/bin/env python3
"""Runs a fixed table of emulated-PC scenarios and keeps everything they leave.

    scripts/capture_runs.py VEROVAVE-SIM OUT-DIR [--dos VEROVAVE.COM] [--only PATTERN]

Each scenario gets fresh files in a folder of its own; OUT-DIR/<scenario>/
then holds its standard output and error, exit code, bus trace, screen log,
final screen, statistics and every file of the machine afterwards (flash
files, backups, the diskette). Two captures of different builds compare with
`diff -r`: a change meant to keep behaviour must leave no difference.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def make_rom(size, length_byte, seed=0, valid=True):
    rom = bytearray(((k * 7 + (k >> 14) * 31 + seed * 13) ^ (k >> 8)) & 0xFF for k in range(size))
    rom[0], rom[1], rom[2] = 0x55, 0xAA, length_byte & 0xFF
    summed = size // 16384 * 16384
    if summed:
        s = (sum(rom[:summed]) - rom[3]) & 0xFF
        rom[3] = ((256 - s) % 256 + (0 if valid else 1)) & 0xFF
    return bytes(rom)


def card(chip="W29C", rom_kb=64, device="0x4B34", **extra):
    c = {"device": device, "chip": chip, "rom_kb": rom_kb, "faults": {}}
    c.update(extra)
    return c


W, M, A = card("W29C"), card("MX29F"), card("AT49F")
BATCH = ["/v", "/f", "a:\\kvx66.bin"]
BACKUP_KEYS = "1a:\\old.bin<Enter><Enter>3"
UPDATE_KEYS = "2a:\\kvx66.bin<Enter><Enter>3"


def faulty(c, **faults):
    c = dict(c)
    c["faults"] = faults
    return c


def cut(n):
    return {"power_cut": {"after_out32": n}}


def cut_at_us(us, tear=False):
    return {"power_cut": {"after_us": us, "tear": tear}}


# name, cards, args, keys, image size, machine faults, diskette state
SCENARIOS = [
    ("help", [W], ["/?"], "", 32768, {}, "ready"),
    ("version", [W], ["--version"], "", 32768, {}, "ready"),
    ("unknown_switch", [W], ["/x"], "", 32768, {}, "ready"),
    ("f_without_name", [W], ["/v", "/f"], "", 32768, {}, "ready"),
    ("menu_exit", [W], [], "3", 32768, {}, "ready"),
    ("keys_run_out", [W], [], "", 32768, {}, "ready"),
    ("menu_esc_and_arrows", [W], [], "<Down><Down><Up><Esc>", 32768, {}, "ready"),
    ("no_card", [], [], "<Esc>", 32768, {}, "ready"),
    ("no_card_batch", [], BATCH, "", 32768, {}, "ready"),
    ("both_models", [W, card("W29C", 64, "0x4B36")], [], "", 32768, {}, "ready"),
    ("both_models_batch", [W, card("W29C", 64, "0x4B36")], BATCH, "", 32768, {}, "ready"),
    ("unknown_chip", [card({"id": [1, 2]})], [], "<Esc>", 32768, {}, "ready"),
    ("no_chip_batch", [card("none")], BATCH, "", 32768, {}, "ready"),
    ("hidden_card", [faulty(W, hidden=True), M], ["/l"], "", 32768, {}, "ready"),
    ("config_write_fails", [faulty(W, config_write_fails=["0x30"])], BATCH, "", 32768, {}, "ready"),
    ("config_read_fails_list", [faulty(W, config_read_fails=["0x26"])], ["/l"], "", 32768, {}, "ready"),
    ("rom_base_read_fails_box", [W, faulty(W, config_read_fails=["0x32"])], [], "<Esc>", 32768, {},
     "ready"),
    ("list_cards", [W, A, M, card({"id": [1, 2]}), card("W29C", 16)], ["/l"], "", 32768, {}, "ready"),
    ("examine", [W, card("W29C", 16), card("MX29F", 128)], ["/i", "a:\\kvx66.bin"], "", 32768, {},
     "ready"),
    ("examine_no_card", [], ["/i", "a:\\kvx66.bin"], "", 81920, {}, "ready"),
    ("examine_odd_size", [W], ["/i", "a:\\kvx66.bin"], "", 30000, {}, "ready"),
    ("batch_odd_size", [W], BATCH, "", 30000, {}, "ready"),
    ("batch_too_big", [W, card("W29C", 16), W], BATCH, "", 32768, {}, "ready"),
    ("batch_missing_file", [W], ["/v", "/f", "a:\\nothere.bin"], "", 32768, {}, "ready"),
    ("batch_no_diskette", [W], BATCH, "", 32768, {}, "none"),
    ("batch_quiet", [W], ["/f", "a:\\kvx66.bin"], "", 32768, {}, "ready"),
    ("compare_differs", [W], ["/v", "/c", "a:\\kvx66.bin"], "", 32768, {}, "ready"),
    ("compare_two", [W, A], ["/c", "a:\\kvx66.bin"], "", 32768, {}, "ready"),
    ("backup_batch", [W, M, A], ["/v", "/b", "a:\\old#.bin"], "", 32768, {}, "ready"),
    ("backup_batch_one", [M], ["/b", "c:\\one.bin"], "", 32768, {}, "ready"),
    ("backup_then_update", [W, M], ["/v", "/b", "a:\\old#.bin", "/f", "a:\\kvx66.bin"], "", 32768, {},
     "ready"),
    ("backup_over_image", [W, W], ["/v", "/b", "A:\\K#.BIN", "/f", "a:k2.bin"], "", 32768, {},
     "ready"),
    ("backup_needs_hash", [W, W], ["/v", "/b", "a:\\old.bin"], "", 32768, {}, "ready"),
    ("backup_write_protected", [W], [], "1a:\\b.bin<Enter>y<disk A ready>Y<Enter>3", 32768, {},
     "write-protected"),
    ("insert_prompt_no", [W], [], "1a:\\b.bin<Enter>n<Enter>3", 32768, {}, "none"),
    ("disk_error", [W], [], "1a:\\b.bin<Enter><Enter><Enter><Enter><Esc>3", 32768, {}, {"error": 128}),
    ("second_of_three", [A, W, M], [], "2" + UPDATE_KEYS, 32768, {}, "ready"),
    ("update_missing_file", [W], [], "2c:\\nothere.bin<Enter><Enter>3", 32768, {}, "ready"),
    ("stuck_w29c", [faulty(W, stuck_busy=True)], BATCH, "", 32768, {}, "ready"),
    ("stuck_mx29f", [faulty(M, stuck_busy=True)], BATCH, "", 32768, {}, "ready"),
    ("stuck_at49f", [faulty(A, stuck_busy=True)], BATCH, "", 32768, {}, "ready"),
    ("ignore_program_w29c", [faulty(W, ignore_program=True)], BATCH, "", 16384, {}, "ready"),
    ("ignore_program_mx29f", [faulty(M, ignore_program=True)], BATCH, "", 16384, {}, "ready"),
    ("ignore_erase_at49f", [faulty(A, ignore_erase=True)], BATCH, "", 16384, {}, "ready"),
    ("boot_block_locked", [faulty(card("AT49F", 128), boot_block_locked=True)], BATCH, "", 131072,
     {}, "ready"),
    ("slow_w29c", [faulty(W, slow=True)], BATCH, "", 16384, {}, "ready"),
    ("slow_mx29f", [faulty(M, slow=True)], BATCH, "", 16384, {}, "ready"),
    ("cut_at_erase", [W], BATCH, "", 32768, cut(20), "ready"),
    ("cut_in_a_page", [W], BATCH, "", 32768, cut(700), "ready"),
    ("cut_late", [W], BATCH, "", 32768, cut(30000), "ready"),
    ("cut_mx29f_in_erase_poll", [M], BATCH, "", 32768, cut(13), "ready"),
    ("cut_at49f_in_program", [A], BATCH, "", 32768, cut(60000), "ready"),
    # Inside status polls at modeled times that are not whole pairs of reads.
    ("cut_us_w29c_in_erase_poll", [W], BATCH, "", 32768, cut_at_us(30011), "ready"),
    ("cut_us_mx29f_in_erase_poll", [M], BATCH, "", 32768, cut_at_us(1000003, True), "ready"),
    ("cut_us_at49f_in_erase_poll", [A], BATCH, "", 32768, cut_at_us(5000001, True), "ready"),
    ("cut_us_mx29f_in_program_poll", [M], BATCH, "", 32768, cut_at_us(2400005, True), "ready"),
    ("cut_us_stuck_at49f", [faulty(A, stuck_busy=True)], BATCH, "", 32768, cut_at_us(20000007),
     "ready"),
]
for fam in ("W29C", "MX29F", "AT49F"):
    for kb in (16, 32, 64, 128):
        size = min(kb, 32) * 1024
        SCENARIOS.append((f"update_{fam}_{kb}", [card(fam, kb)], BATCH, "", size, {}, "ready"))
    SCENARIOS.append((f"menu_backup_update_{fam}", [card(fam)], [],
                      BACKUP_KEYS[:-1] + UPDATE_KEYS, 32768, {}, "ready"))
    SCENARIOS.append((f"update_{fam}_full_128", [card(fam, 128)], BATCH, "", 131072, {}, "ready"))


def run(sim, out_root, scenario, dos):
    name, cards, args, keys, image_size, machine_faults, disk = scenario
    out = os.path.join(out_root, name)
    os.makedirs(out)
    with tempfile.TemporaryDirectory(prefix="vv-capture-") as d:
        os.makedirs(os.path.join(d, "floppy-a"))
        machine_cards = []
        for k, c in enumerate(cards):
            old = bytearray(make_rom(32768, 0x40, 7 + k)) + b"\xff" * (131072 - 32768)
            with open(os.path.join(d, f"card{k}.rom"), "wb") as f:
                f.write(old)
            c = dict(c)
            if c["chip"] != "none":
                c["flash"] = f"card{k}.rom"
            machine_cards.append(c)
        with open(os.path.join(d, "floppy-a", "KVX66.BIN"), "wb") as f:
            f.write(make_rom(image_size, image_size // 512))
        machine = {"cards": machine_cards,
                   "drives": {"A": {"disk": disk, "dir": "floppy-a"}, "B": {"disk": "none"},
                              "C": {"dir": "."}},
                   "current_drive": "C", "faults": machine_faults}
        with open(os.path.join(d, "machine.json"), "w") as f:
            json.dump(machine, f)
        cmd = [sim, "--machine", "machine.json", "--keys", keys, "--screen", "screen",
               "--screen-log", "screen-log", "--trace", "trace", "--stats"]
        if dos:
            cmd += ["--dos", dos]
        cmd += ["--"] + args
        p = subprocess.run(cmd, cwd=d, capture_output=True, timeout=600)
        with open(os.path.join(out, "stdout"), "wb") as f:
            f.write(p.stdout)
        # The host time of a run is not behaviour.
        err = re.sub(rb'"host_[a-z_]*": *[0-9.]+,? *', b"", p.stderr)
        with open(os.path.join(out, "stderr"), "wb") as f:
            f.write(err)
        with open(os.path.join(out, "code"), "w") as f:
            f.write(f"{p.returncode}\n")
        for root, _, files in os.walk(d):
            for n in files:
                if n == "machine.json":
                    continue
                src = os.path.join(root, n)
                rel = os.path.relpath(src, d)
                dst = os.path.join(out, "files", rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)


def main():
    argv = sys.argv[1:]
    dos = ""
    only = None
    if "--dos" in argv:
        i = argv.index("--dos")
        dos = os.path.abspath(argv[i + 1])
        del argv[i:i + 2]
    if "--only" in argv:
        i = argv.index("--only")
        only = re.compile(argv[i + 1])
        del argv[i:i + 2]
    sim, out_root = os.path.abspath(argv[0]), argv[1]
    os.makedirs(out_root, exist_ok=True)
    for s in SCENARIOS:
        if only and not only.search(s[0]):
            continue
        run(sim, out_root, s, dos)
    print(f"{len(os.listdir(out_root))} scenarios in {out_root}")


if __name__ == "__main__":
    main()
