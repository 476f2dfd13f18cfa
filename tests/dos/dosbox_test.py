#!/usr/bin/env python3
"""VEROVAVE.COM and the DOS platform in DOSBox, a PC without the card.

Each scenario writes a batch file that runs the programs and records every
ERRORLEVEL into C:\\RC.TXT, runs DOSBox headless (SDL's dummy drivers) on a
fresh folder mounted as C:, and checks the exit codes, the files the programs
wrote, the screen (dumped by DOSTEST.COM) and the diskette images (with
mtools).

usage: dosbox_test.py --bin BUILD/bin SCENARIO
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

DOSBOX_SECONDS = 60
MKFS_FAT = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"

HELP = (b"Syntax: VEROVAVE /? - help\r\n"
        b"                 /v - Verbose mode, count/fail/pass messages\r\n\r\n"
        b"                 /f x:\\filename.bin - Flash bin image to BIOS\r\n"
        b"                 /l - List cards, flash chips and what their ROMs hold\r\n"
        b"                 /i x:\\filename.bin - Examine bin image, say why it is refused\r\n"
        b"                 /c x:\\filename.bin - Compare BIOS with bin image, no flashing\r\n"
        b"                 /b x:\\backup#.bin - Backup BIOS of each card, # = card number\r\n"
        b"                 /p x:\\in.bin x:\\out.bin - Pad bin image to whole 16 KB blocks\r\n"
        b"                 /n number - Work on that card alone (1, 2, ...)\r\n"
        b"                 /o x:\\filename.log - Log each backup, update and comparison\r\n"
        b"                 /j - Results as JSON, one object a line, on standard output\r\n"
        b"                 --version - Program name and version\r\n")

# BIOS key words.
ENTER, ESC, KEY_X = "1C0D", "011B", "2D78"

PATTERN_SIZE = 40000


def pattern():
    """The bytes DOSTEST writes and expects: byte k is (k * 7 + 3) mod 256."""
    return bytes((k * 7 + 3) & 0xFF for k in range(PATTERN_SIZE))


class Failure(Exception):
    pass


def expect(ok, what):
    if not ok:
        raise Failure(what)


class Dosbox:
    """One DOSBox session over a scratch folder."""

    def __init__(self, bindir, workdir):
        self.bindir = bindir
        self.work = workdir
        self.c = os.path.join(workdir, "c")
        os.makedirs(self.c)
        for name in ("VEROVAVE.COM", "DOSTEST.COM"):
            shutil.copy(os.path.join(bindir, name), self.c)
        self.steps = []
        self.lines = ["@echo off"]

    def step(self, name, command):
        """Runs a command and records its ERRORLEVEL under name."""
        self.lines.append(command)
        # "if errorlevel N" is true for N and above: the last one that holds wins.
        self.lines.append("set EL=0")
        self.lines += ["if errorlevel %d set EL=%d" % (n, n) for n in range(1, 256)]
        self.lines.append("echo %s %%EL%% >> C:\\RC.TXT" % name)
        self.steps.append(name)

    def plain(self, command):
        self.lines.append(command)

    def run(self, floppy=None, drop_root=False):
        """floppy: None, ("image", path) or ("folder", path)."""
        with open(os.path.join(self.c, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(self.lines) + "\n")
        mounts = ["mount c %s" % self.c]
        if floppy is not None:
            kind, path = floppy
            mounts.append(("imgmount a %s -t floppy" if kind == "image" else "mount a %s -t floppy")
                          % path)
        conf = os.path.join(self.work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(CONF % {"captures": os.path.join(self.work, "captures"),
                            "mounts": "\n".join(mounts)})
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=self.work)
        command = [shutil.which("dosbox") or "dosbox", "-conf", conf, "-noconsole"]
        if drop_root:
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        try:
            done = subprocess.run(command, env=env, cwd=self.work, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=DOSBOX_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("DOSBox did not finish in %d s: a program waits for a key?"
                          % DOSBOX_SECONDS)
        if done.returncode != 0:
            raise Failure("DOSBox exited with %d:\n%s" % (done.returncode,
                                                           done.stdout.decode(errors="replace")))
        return self.codes()

    def codes(self):
        path = os.path.join(self.c, "RC.TXT")
        expect(os.path.exists(path), "the batch file recorded no ERRORLEVEL")
        codes = {}
        with open(path, "rb") as f:
            for line in f.read().decode("ascii").splitlines():
                name, _, value = line.strip().partition(" ")
                codes[name] = int(value)
        expect(list(codes) == self.steps, "steps recorded %s, expected %s" % (list(codes), self.steps))
        return codes

    def file(self, name):
        path = os.path.join(self.c, name)
        expect(os.path.exists(path), "%s was not written" % name)
        with open(path, "rb") as f:
            return f.read()

    def text(self, name):
        return self.file(name).decode("cp437")

    def screen(self, name):
        return Screen(self.file(name))


CONF = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=%(captures)s
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=false
umb=true
[ipx]
ipx=false
[autoexec]
%(mounts)s
c:
call RUN.BAT
exit
"""


class Screen:
    """A DOSTEST screen dump: 80x25 cells (character, attribute), then the
    cursor's row and column, 1-based."""

    def __init__(self, raw):
        expect(len(raw) == 80 * 25 * 2 + 2, "screen dump of %d bytes" % len(raw))
        self.raw = raw
        self.cursor = (raw[-2], raw[-1])

    def ch(self, row, col):
        return self.raw[((row - 1) * 80 + col - 1) * 2]

    def attr(self, row, col):
        return self.raw[((row - 1) * 80 + col - 1) * 2 + 1]

    def row_text(self, row):
        return bytes(self.ch(row, c) for c in range(1, 81)).decode("cp437")

    def all_text(self):
        return "\n".join(self.row_text(r) for r in range(1, 26))


def expect_lines(text, wanted, what):
    for line in wanted:
        expect(line in text.splitlines(), "%s: no line %r in\n%s" % (what, line, text))


def expect_no_fail(text, what):
    expect("FAIL" not in text, "%s:\n%s" % (what, text))


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def make_floppy(path, files=()):
    """A 1.44 MB FAT12 diskette image holding files (name, bytes)."""
    subprocess.run([MKFS_FAT, "-C", "-F", "12", "-n", "VVTEST", path, "1440"], check=True,
                   stdout=subprocess.DEVNULL)
    for name, data in files:
        src = path + "." + name
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run(["mcopy", "-i", path, src, "::" + name], check=True)
        os.remove(src)


def floppy_file(image, name):
    done = subprocess.run(["mtype", "-i", image, "::" + name], stdout=subprocess.PIPE)
    return done.stdout if done.returncode == 0 else None


def floppy_names(image):
    done = subprocess.run(["mdir", "-b", "-i", image, "::"], stdout=subprocess.PIPE, check=True)
    return sorted(line.strip().split("/")[-1].upper()
                  for line in done.stdout.decode().splitlines() if line.strip())


# ---- scenarios -------------------------------------------------------------

def scenario_help(box):
    box.step("help", "VEROVAVE.COM /? > HELP.TXT")
    box.step("help_after_f", "VEROVAVE.COM /f A:\\NEW.BIN /? > HELP2.TXT")
    box.plain("cls")
    box.step("help_screen", "VEROVAVE.COM /?")
    box.step("dump", "DOSTEST screen HELP.SCR")
    codes = box.run()
    expect(codes == {"help": 0, "help_after_f": 0, "help_screen": 0, "dump": 0}, "exit codes %s" % codes)
    expect(box.file("HELP.TXT") == HELP, "help text:\n%r" % box.file("HELP.TXT"))
    expect(box.file("HELP2.TXT") == HELP, "help after /f:\n%r" % box.file("HELP2.TXT"))
    # Before any clear the console is a plain stream: DOS shows it once, the
    # program draws nothing over it.
    screen = box.screen("HELP.SCR")
    expect(screen.all_text().count("Syntax: VEROVAVE /? - help") == 1,
           "help on the screen once:\n" + screen.all_text())
    expect(screen.row_text(1).startswith("Syntax: VEROVAVE /? - help"), screen.all_text())
    expect(screen.row_text(4).startswith(" " * 17 + "/f x:\\filename.bin"), screen.all_text())


def scenario_no_card(box):
    # Keys that the no-card box must pass over, then the ESC that ends it.
    box.step("keys", "DOSTEST keys %s %s %s" % (ENTER, KEY_X, ESC))
    box.step("verovave", "VEROVAVE.COM > NOCARD.TXT")
    box.step("pending", "DOSTEST pending")
    box.step("dump", "DOSTEST screen NOCARD.SCR")
    # /F and /V are no switches: the program runs interactively.
    box.step("keys2", "DOSTEST keys %s" % ESC)
    box.step("upper", "VEROVAVE.COM /F A:\\NEW.BIN /V > UPPER.TXT")
    box.step("pending2", "DOSTEST pending")
    codes = box.run()
    expect(codes == {"keys": 0, "verovave": 1, "pending": 0, "dump": 0, "keys2": 0, "upper": 1,
                     "pending2": 0},
           "exit codes %s" % codes)
    expect(box.file("UPPER.TXT") == b"", "output %r" % box.file("UPPER.TXT"))
    expect(box.file("NOCARD.TXT") == b"", "no-card output %r" % box.file("NOCARD.TXT"))
    # After ESC the screen is reset: blank, grey on black, cursor top left.
    screen = box.screen("NOCARD.SCR")
    expect(all(screen.ch(r, c) == 0x20 and screen.attr(r, c) == 0x07
               for r in range(1, 26) for c in range(1, 81)), "screen not reset:\n" + screen.all_text())
    expect(screen.cursor == (1, 1), "cursor %s" % (screen.cursor,))


def scenario_batch_no_card(box):
    box.step("verbose", "VEROVAVE.COM /f A:\\NEW.BIN /v > BATCH.TXT")
    box.step("quiet", "VEROVAVE.COM /f NEW.BIN > QUIET.TXT")
    box.step("no_name", "VEROVAVE.COM /f > NONAME.TXT")
    codes = box.run()
    # DOSBox has no PCI BIOS, so no card can be looked for: exit code 1
    # without waiting for a key, one line saying why only with /v.
    expect(codes == {"verbose": 1, "quiet": 1, "no_name": 1}, "exit codes %s" % codes)
    expect(box.file("BATCH.TXT") == b"Fail: This PC has no PCI BIOS!\r\n",
           "BATCH.TXT: %r" % box.file("BATCH.TXT"))
    for name in ("QUIET.TXT", "NONAME.TXT"):
        expect(box.file(name) == b"", "%s: %r" % (name, box.file(name)))


def scenario_cpu(box):
    box.step("cpu", "DOSTEST cpu > CPU.TXT")
    codes = box.run()
    expect_no_fail(box.text("CPU.TXT"), "processor check")
    expect(codes == {"cpu": 0}, "exit codes %s" % codes)
    expect_lines(box.text("CPU.TXT"), ["real mode: 0", "protected mode: 2"], "processor check")


def scenario_unreal(box):
    box.step("unreal", "DOSTEST unreal > UNREAL.TXT")
    codes = box.run()
    text = box.text("UNREAL.TXT")
    expect_no_fail(text, "flat window")
    expect(codes == {"unreal": 0}, "exit codes %s" % codes)
    expect_lines(text, ["rd8 100000 -> 5a, rd16 -> a55a",
                        "ok unreal_close gives ES, FS and GS their values of unreal_start",
                        "ok unreal_close gives back the descriptor-table register"], "flat window")


def scenario_handlers(box):
    box.step("handlers", "DOSTEST handlers > HANDLERS.TXT")
    codes = box.run()
    text = box.text("HANDLERS.TXT")
    expect_no_fail(text, "interrupt handlers")
    expect(codes == {"handlers": 0}, "exit codes %s" % codes)
    expect_lines(text, ["ok INT 0Dh from another segment goes to the vector's owner, once",
                        "ok INT 0Dh from the program's own code stays with the window"],
                 "interrupt handlers")


def scenario_screen(box):
    box.step("redirected", "DOSTEST box > BOX.TXT")
    box.step("console", "DOSTEST box")
    box.step("dump", "DOSTEST screen BOX.SCR")
    codes = box.run()
    # DOSTEST box fails when video memory or the hardware cursor differs from
    # the cell screen: a doubled line written by DOS would show there.
    expect(codes == {"redirected": 0, "console": 0, "dump": 0}, "exit codes %s" % codes)
    # Redirected, standard output gets the text before and after the clear.
    expect(box.file("BOX.TXT") == b"before the screen\r\nafter\r\n\t", "%r" % box.file("BOX.TXT"))
    s = box.screen("BOX.SCR")
    # WINDOW_L(8, 25, 16, 54, 14, 1, 0) on a cyan screen.
    corners = {(8, 25): 0xC9, (8, 54): 0xBB, (16, 25): 0xC8, (16, 54): 0xBC}
    for (r, c), glyph in corners.items():
        expect(s.ch(r, c) == glyph and s.attr(r, c) == 0x1E, "corner %d,%d" % (r, c))
    expect(all(s.ch(8, c) == 0xCD for c in range(26, 54)), "top frame line")
    expect(all(s.ch(r, 25) == 0xBA and s.ch(r, 54) == 0xBA for r in range(9, 16)), "side frame")
    # The tab over "D" is the cell screen's glyph, not blanks from DOS.
    expect(s.ch(10, 27) == 0x09 and s.row_text(10)[27:42] == "OS TEST 42after",
           "text: %r" % s.row_text(10))
    expect(all(s.attr(17, c) == 0x07 for c in range(27, 57)), "bottom shadow")
    expect(all(s.attr(r, 55) == 0x07 and s.attr(r, 56) == 0x07 for r in range(9, 18)), "side shadow")
    expect(s.attr(1, 1) == 0x37 and s.attr(25, 80) == 0x37 and s.attr(8, 24) == 0x37, "background")
    expect(s.cursor == (10, 28), "cursor %s" % (s.cursor,))


def scenario_pci(box):
    box.step("pci", "DOSTEST pci > PCI.TXT")
    codes = box.run()
    text = box.text("PCI.TXT")
    expect_no_fail(text, "PCI BIOS")
    expect(codes == {"pci": 0}, "exit codes %s" % codes)
    # DOSBox's INT 1Ah has no PCI BIOS (B101h returns with carry set).
    expect_lines(text, ["find 8100 location 5a5a read 8100 write 8100"], "PCI BIOS")


def scenario_memory(box):
    # DOS gives a .COM its largest free block; DOSTEST squeeze leaves little:
    # room for the file (DOSBox wants 512 bytes more, and a whole 64 KB for a
    # file of 62 KB or more) but not for its .bss and stack, then room for
    # all of it (the PSP, the code and the data segment up to the stack's
    # top; DOS takes the child's environment and two arena headers out of
    # what is left). Measured: a 61,344-byte file loads from 61 KB on, and
    # its 74,384 bytes run from 73 KB on; 80 KB holds any program whose file
    # is a .COM's at most (65,279 bytes) with today's .bss.
    tight = (os.path.getsize(os.path.join(box.bindir, "VEROVAVE.COM")) + 512) // 1024 + 3
    box.step("tight", "DOSTEST squeeze %d VEROVAVE.COM /? > TIGHT.TXT" % tight)
    box.step("enough", "DOSTEST squeeze 80 VEROVAVE.COM /? > ENOUGH.TXT")
    box.step("heap", "DOSTEST heap > HEAP.TXT")
    box.step("heap_tight", "DOSTEST squeeze 56 DOSTEST.COM heap > HEAPT.TXT")
    codes = box.run()
    expect(codes == {"tight": 1, "enough": 0, "heap": 0, "heap_tight": 0}, "exit codes %s" % codes)
    expect(box.file("TIGHT.TXT") == b"Not enough memory to run VEROVAVE.\r\n", "%r" % box.file("TIGHT.TXT"))
    # With room for all of it, the help comes whole.
    expect(box.file("ENOUGH.TXT") == HELP, "%r" % box.file("ENOUGH.TXT"))
    expect_no_fail(box.text("HEAP.TXT") + box.text("HEAPT.TXT"), "heap")
    blocks = int(box.text("HEAP.TXT").split()[1])
    expect(blocks >= 30, "only %d blocks of 16 KB in 640 KB" % blocks)
    expect_lines(box.text("HEAPT.TXT"), ["blocks 0"], "heap with no memory left")


def scenario_floppy_writable(box):
    image = os.path.join(box.work, "a.img")
    make_floppy(image, [("IMAGE.BIN", pattern()), ("LOCKED.BIN", b"locked")])
    subprocess.run(["mattrib", "-i", image, "+r", "::LOCKED.BIN"], check=True)
    before = md5(image)
    box.step("probe", "DOSTEST disk A:\\NEW.BIN > DISK.TXT")
    codes = box.run(floppy=("image", image))
    expect(codes == {"probe": 0}, "exit codes %s" % codes)
    expect_lines(box.text("DISK.TXT"), ["drive 0", "status 0", "batch 0", "boot sector 0 55aa"],
                 "probe of a writable diskette")
    # The probe writes back what it read.
    expect(md5(image) == before, "the probe changed the diskette")

    second = Dosbox(box.bindir, os.path.join(box.work, "second"))
    second.step("read", "DOSTEST read A:\\IMAGE.BIN > READ.TXT")
    second.step("files", "DOSTEST files A:\\ > FILES.TXT")
    second.step("files_c", "DOSTEST files C:\\ > FILESC.TXT")
    second.step("locked", "DOSTEST attrib A:\\LOCKED.BIN > LOCKED.TXT")
    codes = second.run(floppy=("image", image))
    expect_no_fail(second.text("READ.TXT") + second.text("FILES.TXT") + second.text("FILESC.TXT"),
                   "files on a writable diskette and on C:")
    expect(codes == {"read": 0, "files": 0, "files_c": 0, "locked": 0}, "exit codes %s" % codes)
    expect(floppy_names(image) == ["IMAGE.BIN", "LOCKED.BIN", "VVFINAL.BIN"],
           "diskette holds %s" % floppy_names(image))
    locked = second.text("LOCKED.TXT").split()
    expect(locked[:1] == ["attributes"] and locked[1:] != ["none"] and int(locked[1], 16) & 0x01,
           "LOCKED.BIN is not read-only: %s" % locked)
    expect(floppy_file(image, "VVFINAL.BIN") == pattern(), "VVFINAL.BIN on the diskette is not the data")


def scenario_floppy_read_only(box):
    # DOSBox 0.74 cannot mount a read-only image; a folder that DOSBox may
    # not write, mounted as diskette A:, is a write-protected diskette to DOS.
    folder = os.path.join(box.work, "a")
    os.makedirs(folder)
    with open(os.path.join(folder, "IMAGE.BIN"), "wb") as f:
        f.write(pattern())
    drop_root = os.geteuid() == 0
    if drop_root:
        # Root writes anywhere: run DOSBox as nobody, with its folders open.
        for path in (box.work, box.c):
            os.chmod(path, 0o777)
        for name in os.listdir(box.c):
            os.chmod(os.path.join(box.c, name), 0o666)
    os.chmod(folder, 0o555)
    box.step("read", "DOSTEST read A:\\IMAGE.BIN > READ.TXT")
    box.step("files", "DOSTEST files A:\\ > FILES.TXT")
    box.step("probe", "DOSTEST disk A:\\NEW.BIN > DISK.TXT")
    try:
        codes = box.run(floppy=("folder", folder), drop_root=drop_root)
    finally:
        os.chmod(folder, 0o755)
    expect_no_fail(box.text("READ.TXT") + box.text("FILES.TXT"), "files on a read-only diskette")
    # files exits with 100 + failures when the drive refuses a new file.
    expect(codes == {"read": 0, "files": 100, "probe": 0}, "exit codes %s" % codes)
    expect_lines(box.text("FILES.TXT"), ["create A:\\VVTEST.BIN -> -1"], "read-only diskette")
    expect(sorted(os.listdir(folder)) == ["IMAGE.BIN"], "folder holds %s" % os.listdir(folder))
    # A folder has no BIOS diskette behind it: DOSBox answers FFh.
    expect_lines(box.text("DISK.TXT"), ["drive 0", "status ff", "batch 4"], "probe of a folder")


def scenario_floppy_none(box):
    box.step("probe_a", "DOSTEST disk A:\\NEW.BIN > DISKA.TXT")
    box.step("probe_b", "DOSTEST disk b:new.bin > DISKB.TXT")
    box.step("probe_c", "DOSTEST disk C:\\NEW.BIN > DISKC.TXT")
    box.step("probe_here", "DOSTEST disk NEW.BIN > DISKHERE.TXT")
    box.step("files", "DOSTEST files A:\\ > FILES.TXT")
    codes = box.run()
    expect(codes == {"probe_a": 0, "probe_b": 0, "probe_c": 0, "probe_here": 0, "files": 100}, "exit codes %s" % codes)
    # Without a diskette a PC's BIOS answers 80h (not ready); DOSBox has no
    # drive at all there and answers FFh, which the check takes as a disk error.
    expect_lines(box.text("DISKA.TXT"), ["drive 0", "status ff", "batch 4"], "no diskette in A:")
    expect_lines(box.text("DISKB.TXT"), ["drive 1", "status ff", "batch 4"], "no drive B:")
    expect_lines(box.text("DISKC.TXT"), ["drive none"], "C: is not probed")
    expect_lines(box.text("DISKHERE.TXT"), ["drive none"], "current drive C: is not probed")
    expect_lines(box.text("FILES.TXT"), ["create A:\\VVTEST.BIN -> -1",
                                         "ok a missing file does not open"], "no drive A:")


def scenario_current_drive(box):
    image = os.path.join(box.work, "a.img")
    make_floppy(image)
    box.step("on_c", "DOSTEST drive > DRIVEC.TXT")
    box.plain("A:")
    box.step("on_a", "C:\\DOSTEST drive > C:\\DRIVEA.TXT")
    box.step("probe_here", "C:\\DOSTEST disk NEW.BIN > C:\\DISK.TXT")
    box.step("probe_c", "C:\\DOSTEST disk C:NEW.BIN > C:\\DISKC.TXT")
    box.plain("C:")
    codes = box.run(floppy=("image", image))
    expect(codes == {"on_c": 0, "on_a": 0, "probe_here": 0, "probe_c": 0}, "exit codes %s" % codes)
    expect_lines(box.text("DRIVEC.TXT"), ["drive 3"], "current drive C:")
    expect_lines(box.text("DRIVEA.TXT"), ["drive 1"], "current drive A:")
    # A name without a drive letter goes by the current drive.
    expect_lines(box.text("DISK.TXT"), ["drive 0", "status 0"], "plain name on A:")
    expect_lines(box.text("DISKC.TXT"), ["drive none"], "C: name while on A:")


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items()
             if name.startswith("scenario_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="folder holding VEROVAVE.COM and DOSTEST.COM")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    for tool in ("dosbox", MKFS_FAT, "mcopy", "setpriv"):
        if shutil.which(tool) is None:
            print("%s is missing: scripts/deps.sh installs it" % tool)
            return 1
    work = tempfile.mkdtemp(prefix="vv-dosbox-")
    try:
        SCENARIOS[args.scenario](Dosbox(args.bin, work))
    except Failure as e:
        print("FAIL %s: %s" % (args.scenario, e))
        print("(files kept in %s)" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("ok %s" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
