// The scripting switches (/l /i /b /c, reasons, --help, --version) through
// verovave-sim: every case of the table is run by the built-in program and
// by VEROVAVE.COM under --dos, and both must give its output, error output
// and exit code, and leave the cards and files it expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/files.h"
#include "support/help_text.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Program : uint8_t { built_in, dos };

constexpr uint32_t kChip = 131072;
constexpr uint32_t kOldSize = 32768;

// A chip holding `rom`, erased beyond.
Bytes on_chip(Bytes rom) {
    rom.resize(kChip, 0xFF);
    return rom;
}

// What card k holds at start: a 32 KB ROM of its own.
Bytes old_flash(size_t k) {
    return on_chip(make_rom(kOldSize, 0x40, true, true, static_cast<uint8_t>(7 + k)));
}

// The image on A: (KVX66.BIN), different from every card's ROM.
const Bytes kNew = make_rom(32768, 0x40);

Bytes programmed(const Bytes& image) {
    Bytes f(kChip, 0xFF);
    std::copy(image.begin(), image.begin() + static_cast<long>(image.size() / 16384 * 16384),
              f.begin());
    return f;
}

Bytes with_bytes_changed(Bytes b, std::vector<uint32_t> at) {
    for (uint32_t k : at) b[k] = static_cast<uint8_t>(~b[k]);
    return b;
}

// The last byte set so that all of `rom` sums to 0.
Bytes summed(Bytes rom) {
    uint32_t sum = 0;
    for (size_t k = 0; k + 1 < rom.size(); ++k) sum += rom[k];
    rom.back() = static_cast<uint8_t>(256 - sum % 256);
    return rom;
}

// An image whose whole blocks do not sum to 0 while all its bytes do, as
// the option ROMs of common network and video cards are built.
Bytes with_tail(uint32_t size, uint32_t tail) {
    Bytes rom = make_rom(size - tail, static_cast<uint8_t>(size / 512), true, false);
    Bytes t = make_rom(tail, 0, false, false, 3);
    rom.insert(rom.end(), t.begin(), t.end());
    return summed(rom);
}

const Bytes kTail = with_tail(33792, 1024);

// Two chained images: another card's first, the one that names this card
// after it.
Bytes chain_naming_the_card_second() {
    Bytes rom = make_pci_image_naming(0x8086, 0x100E, 0, 0x00, 16384);
    const Bytes second = make_pci_image(16384, 0x80, 2);
    rom.insert(rom.end(), second.begin(), second.end());
    return summed(rom);
}

const Bytes kAnotherCard = make_pci_image_naming(0x1234, 0x1111);
const Bytes kOtherModel = make_pci_image_naming(0x1C7E, 0x4B36);

// "0x59": the byte sum of the first n bytes, as /i shows it.
std::string sum_of(const Bytes& bytes, size_t n) {
    uint32_t sum = 0;
    for (size_t k = 0; k < n; ++k) sum += bytes[k];
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", sum % 256);
    return text;
}

// What a run must leave behind, besides its output.
enum Check : uint8_t {
    kNone = 0,
    kBackupsAreOldRoms = 1,   // floppy-a/old<k+1>.bin is card k's 32 KB ROM
    kCardsHoldTheImage = 2,   // every card programmed with KVX66.BIN
    kCardsUntouched = 4,      // every card as it started
    kNothingRead = 8,         // no memory read, no diskette probe in the trace
    kNoErase = 16,            // no chip erase command in the trace
    kNoCardSought = 32,       // no card looked for or touched: no bus access in the trace
    kFilesUnchanged = 64,     // KVX66.BIN and the case's files as they were written
    kBackupUnnumbered = 128,  // floppy-a/old.bin is card 0's 32 KB ROM
};

struct Case {
    const char* name;
    std::vector<MachineCard> cards;
    std::vector<std::string> args;
    int code;
    std::string out;           // the whole of standard output
    std::string err = "";      // the whole of standard error
    std::vector<std::pair<std::string, Bytes>> files = {};  // written after the cards' ROMs
    uint8_t checks = kNone;
    Json disk_a = "ready";
};

class Switches : public SimFixture,
                 public ::testing::WithParamInterface<std::tuple<Case, Program>> {
protected:
    SimResult play(const Case& c, Program program) {
        std::filesystem::create_directories(dir / "floppy-a");
        for (size_t k = 0; k < c.cards.size(); ++k)
            write_file("card" + std::to_string(k) + ".rom", old_flash(k));
        write_file("floppy-a/KVX66.BIN", kNew);
        for (const auto& [name, bytes] : c.files) write_file(name, bytes);
        write_machine(standard_machine(c.cards, c.disk_a));
        const bool trace = (c.checks & (kNothingRead | kNoErase | kNoCardSought)) != 0;
        return run(c.args, {.trace = trace, .dos = program == Program::dos ? VV_DOS_COM : ""});
    }

    void check_after(const Case& c, const SimResult& r) {
        for (size_t k = 0; k < c.cards.size(); ++k) {
            const std::string card = "card" + std::to_string(k) + ".rom";
            if (c.checks & kBackupsAreOldRoms) {
                const Bytes old = old_flash(k);
                EXPECT_EQ(read_dos_file("floppy-a/old" + std::to_string(k + 1) + ".bin"),
                          Bytes(old.begin(), old.begin() + kOldSize))
                    << k;
            }
            if (c.checks & kCardsHoldTheImage) {
                EXPECT_EQ(read_file(card), programmed(kNew)) << k;
            }
            if (c.checks & kCardsUntouched) {
                EXPECT_EQ(read_file(card), old_flash(k)) << k;
            }
        }
        if (c.checks & kBackupUnnumbered) {
            const Bytes old = old_flash(0);
            EXPECT_EQ(read_dos_file("floppy-a/old.bin"), Bytes(old.begin(), old.begin() + kOldSize));
        }
        if (c.checks & kNothingRead) {
            for (const std::string& line : r.trace) {
                EXPECT_NE(line.compare(0, 3, "rd8"), 0) << line;
                EXPECT_NE(line.compare(0, 4, "rd16"), 0) << line;
                EXPECT_NE(line.compare(0, 5, "int13"), 0) << line;
            }
        }
        if (c.checks & kNoCardSought) {
            for (const std::string& line : r.trace) EXPECT_EQ(line.compare(0, 6, "delay "), 0) << line;
        }
        if (c.checks & kFilesUnchanged) {
            EXPECT_EQ(read_file("floppy-a/KVX66.BIN"), kNew);
            for (const auto& [name, bytes] : c.files) EXPECT_EQ(read_file(name), bytes) << name;
        }
        if (c.checks & kNoErase) {
            // The W29C's erase: AA 55 80 AA 55 10, the last at 0x5555.
            const auto values = out32_values(r.trace);
            EXPECT_EQ(std::count(values.begin(), values.end(), 0x555510u), 0);
        }
    }
};

TEST_P(Switches, OutputCodeAndWhatIsLeft) {
    const auto& [c, program] = GetParam();
    const SimResult r = play(c, program);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    check_after(c, r);
}

const MachineCard kW29C{"W29C"};
const MachineCard kW29C16{"W29C", 16};
const MachineCard kMX29F128{"MX29F", 128};
const MachineCard kAT49F{"AT49F"};

const std::string kHelp = test::help_text("\n");

// The fact lines of /i for KVX66.BIN.
const std::string kNewFacts =
    "Image a:\\kvx66.bin\n"
    "Size: 32,768 bytes: 2 whole 16 KB blocks\n"
    "Signature: 55 AA\n"
    "Length byte: 0x40, 32 KB\n"
    "Byte sum over the whole blocks: 0x00\n"
    "PCI data structure: none\n";

// One 64 KB card and the refusal of a file; the facts are the table's
// lines for the file's own kind of fault.
Case refusal(const char* name, Bytes file, std::string facts, std::string reason) {
    return Case{.name = name,
                .cards = {kW29C},
                .args = {"/i", "a:\\x.bin"},
                .code = 4,
                .out = "Image a:\\x.bin\n" + facts +
                       "Card 1 (PCI 00:08.0, 64 KB limit): refused: a:\\x.bin " + reason + "\n",
                .files = {{"floppy-a/X.BIN", std::move(file)}}};
}

const Case kCases[] = {
    // /l
    {.name = "list_no_card", .cards = {}, .args = {"/l"}, .code = 1,
     .out = "Fail: Talvero Quarn 66 is not found!\n"},
    {.name = "list_one_card", .cards = {kW29C}, .args = {"/l"}, .code = 0,
     .out = "Card 1 (PCI 00:08.0, 64 KB limit): device 4B34, Winbond W29C; ROM: signature 55 AA, "
            "length 32 KB, sum 0, no PCI data\n",
     .checks = kCardsUntouched},
    // A PCI option ROM, an erased chip and a chip of another make.
    {.name = "list_three_cards",
     .cards = {kMX29F128, {.chip = "AT49F", .rom_kb = 16, .flash = "erased.rom"},
               {.chip = foreign_chip(0x01, 0x02)}},
     .args = {"/l"}, .code = 0,
     .out = "Card 1 (PCI 00:08.0, 128 KB limit): device 4B34, Macronix MX29F; ROM: signature 55 AA, "
            "length 20 KB, sum 0, PCI data 1C7E:4B34\n"
            "Card 2 (PCI 00:09.0, 16 KB limit): device 4B34, Atmel AT49F; ROM: no signature (FF FF), "
            "length 127.5 KB, sum 0, no PCI data\n"
            "Card 3 (PCI 00:0A.0, 64 KB limit): device 4B34, unknown chip (ID 01 02); ROM: signature "
            "55 AA, length 32 KB, sum 0, no PCI data\n",
     .files = {{"card0.rom", on_chip(make_pci_image(20480, 0x80))}}},
    {.name = "list_both_models", .cards = {kW29C, {.device = 0x4B36}}, .args = {"/l"}, .code = 1,
     .out = "K4 & K6 : could not be compossible"},
    // /i without a card: each ROM size limit in its place.
    {.name = "examine_without_card", .cards = {}, .args = {"/i", "a:\\kvx66.bin"}, .code = 0,
     .out = kNewFacts +
            "16 KB limit: refused: a:\\kvx66.bin is 32,768 bytes: larger than the card's 16 KB "
            "limit by more than 1,023 bytes\n"
            "32 KB limit: accepted\n64 KB limit: accepted\n128 KB limit: accepted\n"},
    {.name = "examine_two_cards_one_refuses", .cards = {kW29C, kW29C16},
     .args = {"/i", "a:\\kvx66.bin"}, .code = 4,
     .out = kNewFacts + "Card 1 (PCI 00:08.0, 64 KB limit): accepted\n"
                        "Card 2 (PCI 00:09.0, 16 KB limit): refused: a:\\kvx66.bin is 32,768 bytes: "
                        "larger than the card's 16 KB limit by more than 1,023 bytes\n",
     .checks = kCardsUntouched},
    {.name = "examine_missing_file", .cards = {kW29C}, .args = {"/i", "a:\\none.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n"},
    refusal("examine_too_large", make_rom(66560, 0x80),
            "Size: 66,560 bytes: 4 whole 16 KB blocks, the last 1,024 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x80, 64 KB\nByte sum over the whole blocks: 0x00\n"
            "PCI data structure: none\n",
            "is 66,560 bytes: larger than the card's 64 KB limit by more than 1,023 bytes"),
    refusal("examine_too_short", make_rom(16383, 0x20),
            "Size: 16,383 bytes: 0 whole 16 KB blocks, the last 16,383 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x20, 16 KB\nPCI data structure: none\n",
            "is 16,383 bytes: shorter than one 16 KB block"),
    refusal("examine_no_signature", make_rom(16384, 0x20, false),
            "Size: 16,384 bytes: 1 whole 16 KB block\nSignature: none (AA 55)\n"
            "Length byte: 0x20, 16 KB\nByte sum over the whole blocks: 0x00\n"
            "PCI data structure: none\n",
            "is 16,384 bytes: it begins AA 55, not the signature 55 AA"),
    refusal("examine_bad_sum", make_rom(32768, 0x40, true, false),
            "Size: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x01\n"
            "PCI data structure: none\n",
            "is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0"),
    refusal("examine_tail", kTail,
            "Size: 33,792 bytes: 2 whole 16 KB blocks, the last 1,024 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x42, 33 KB\nByte sum over the whole blocks: " +
                sum_of(kTail, 32768) + "\nPCI data structure: none\n",
            "is 33,792 bytes: not a whole number of 16 KB blocks; the last 1,024 bytes would be "
            "ignored and the byte sum over the whole blocks is " + sum_of(kTail, 32768) + ", not 0"),
    // A chain of two PCI images, the second naming another device.
    {.name = "examine_chain", .cards = {}, .args = {"/i", "a:\\x.bin"}, .code = 0,
     .out = "Image a:\\x.bin\nSize: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x28, 20 KB\nByte sum over the whole blocks: 0x00\n"
            "PCI data structure: vendor 1C7E, device 4B34, class 018000, code type 0 (x86), not the "
            "last image\n"
            "Chained image 2 at 0x05000: vendor 1C7E, device 4B34, class 018000, code type 0 (x86), "
            "last image\n"
            "16 KB limit: refused: a:\\x.bin is 32,768 bytes: larger than the card's 16 KB limit by "
            "more than 1,023 bytes\n"
            "32 KB limit: accepted\n64 KB limit: accepted\n128 KB limit: accepted\n",
     .files = {{"floppy-a/X.BIN", [] {
                    Bytes a = make_pci_image(20480, 0x00), b = make_pci_image(12288, 0x80, 2);
                    a.insert(a.end(), b.begin(), b.end());
                    return a;
                }()}}},
    // /b
    {.name = "backup_two_cards_numbered", .cards = {kW29C, kAT49F},
     .args = {"/v", "/b", "a:\\old#.bin"}, .code = 0,
     .out = "Backing up card 1 of 2..Pass!\n\nBacking up card 2 of 2..Pass!\n\n",
     .checks = kBackupsAreOldRoms | kCardsUntouched},
    {.name = "backup_two_cards_without_mark", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "a:\\old.bin"}, .code = 3, .out = "Fail: Error opening file!\n",
     .err = "a:\\old.bin has no # for the card number, and there are 2 cards\n",
     .checks = kNothingRead | kCardsUntouched},
    // One card needs no number.
    {.name = "backup_one_card_without_mark", .cards = {kW29C}, .args = {"/v", "/b", "a:\\old.bin"},
     .code = 0, .out = "Backing up card 1 of 1..Pass!\n\n",
     .checks = kBackupUnnumbered | kCardsUntouched},
    {.name = "backup_quiet_without_mark", .cards = {kW29C, kW29C}, .args = {"/b", "a:\\old.bin"},
     .code = 3, .out = ""},
    {.name = "backup_no_diskette", .cards = {kW29C}, .args = {"/v", "/b", "a:\\old#.bin"}, .code = 7,
     .out = "Backing up card 1 of 1..Fail: Invalid disk!\n", .disk_a = "none"},
    // /b with /f: each card backed up before it is updated.
    {.name = "backup_then_update", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "a:\\old#.bin", "/f", "a:\\kvx66.bin"}, .code = 0,
     .out = "Backing up card 1 of 2..Pass!\n\nUpdating card 1 of 2..Pass!\n\n"
            "Backing up card 2 of 2..Pass!\n\nUpdating card 2 of 2..Pass!\n\n",
     .checks = kBackupsAreOldRoms | kCardsHoldTheImage},
    {.name = "backup_failure_stops_before_erase", .cards = {kW29C, kW29C},
     .args = {"/v", "/f", "c:\\new.bin", "/b", "a:\\old#.bin"}, .code = 7,
     .out = "Backing up card 1 of 2..Fail: Invalid disk!\n",
     .files = {{"NEW.BIN", kNew}}, .checks = kNoErase | kCardsUntouched,
     .disk_a = "write-protected"},
    // A backup never over the image it comes before, however the names
    // are spelt: refused before any card is looked for.
    {.name = "backup_over_image", .cards = {kW29C},
     .args = {"/v", "/b", "a:\\kvx66.bin", "/f", "a:\\kvx66.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "a:\\kvx66.bin is the image to flash: a backup to a:\\kvx66.bin would overwrite it\n",
     .checks = kNoCardSought | kFilesUnchanged | kCardsUntouched},
    {.name = "backup_over_image_quiet", .cards = {kW29C},
     .args = {"/b", "a:\\kvx66.bin", "/f", "a:\\kvx66.bin"}, .code = 3, .out = "",
     .checks = kNoCardSought | kFilesUnchanged},
    {.name = "backup_over_image_other_case", .cards = {kW29C},
     .args = {"/v", "/f", "a:\\kvx66.bin", "/b", "A:\\KVX66.BIN"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "a:\\kvx66.bin is the image to flash: a backup to A:\\KVX66.BIN would overwrite it\n",
     .checks = kNoCardSought | kFilesUnchanged},
    // C: is the current drive; a name without a drive, or from ".\\", is on it.
    {.name = "backup_over_image_current_drive", .cards = {kW29C},
     .args = {"/v", "/b", "c:\\new.bin", "/f", "new.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "new.bin is the image to flash: a backup to c:\\new.bin would overwrite it\n",
     .files = {{"NEW.BIN", kNew}}, .checks = kNoCardSought | kFilesUnchanged},
    {.name = "backup_over_image_dot", .cards = {kW29C},
     .args = {"/v", "/b", ".\\NEW.BIN", "/f", "\\new.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "\\new.bin is the image to flash: a backup to .\\NEW.BIN would overwrite it\n",
     .files = {{"NEW.BIN", kNew}}, .checks = kNoCardSought | kFilesUnchanged},
    {.name = "backup_over_image_drive_relative", .cards = {kW29C},
     .args = {"/v", "/b", "a:kvx66.bin", "/f", "a:\\sub\\..\\kvx66.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "a:\\sub\\..\\kvx66.bin is the image to flash: a backup to a:kvx66.bin would "
            "overwrite it\n",
     .checks = kNoCardSought | kFilesUnchanged},
    // The mark stands for every card number there may be, however many
    // cards there are.
    {.name = "backup_numbered_over_image", .cards = {kW29C},
     .args = {"/v", "/b", "a:\\k#.bin", "/f", "a:\\k10.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "a:\\k10.bin is the image to flash: a backup to a:\\k10.bin would overwrite it\n",
     .files = {{"floppy-a/K10.BIN", kNew}}, .checks = kNoCardSought | kFilesUnchanged},
    {.name = "backup_numbered_two_cards", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "a:\\k#.bin", "/f", "a:\\K2.BIN"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "a:\\K2.BIN is the image to flash: a backup to a:\\k2.bin would overwrite it\n",
     .files = {{"floppy-a/K2.BIN", kNew}},
     .checks = kNoCardSought | kFilesUnchanged | kCardsUntouched},
    // No card number makes this name: the run goes ahead (to an image
    // refused before the erase, so that it ends soon).
    {.name = "backup_numbered_beside_image", .cards = {kW29C},
     .args = {"/v", "/b", "a:\\old#.bin", "/f", "a:\\old11.bin"}, .code = 4,
     .out = "Backing up card 1 of 1..Pass!\n\nUpdating card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\old11.bin is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0\n",
     .files = {{"floppy-a/OLD11.BIN", make_rom(32768, 0x40, true, false)}},
     .checks = kBackupsAreOldRoms | kCardsUntouched},
    // /c
    {.name = "compare_same", .cards = {kW29C}, .args = {"/v", "/c", "a:\\kvx66.bin"}, .code = 0,
     .out = "Comparing card 1 of 1..Same!\n\n", .files = {{"card0.rom", programmed(kNew)}}},
    {.name = "compare_second_card_differs", .cards = {kW29C, kAT49F},
     .args = {"/v", "/c", "a:\\kvx66.bin"}, .code = 8,
     .out = "Comparing card 1 of 2..Same!\n\n"
            "Comparing card 2 of 2..Differs at offset 0x04123: 2 bytes differ!\n\n",
     .files = {{"card0.rom", programmed(kNew)},
               {"card1.rom", with_bytes_changed(programmed(kNew), {0x4123, 0x7FFF})}},
     .checks = kNoErase},
    {.name = "compare_quiet", .cards = {kW29C}, .args = {"/c", "a:\\kvx66.bin"}, .code = 8,
     .out = "", .checks = kCardsUntouched},
    {.name = "compare_invalid_image", .cards = {kW29C}, .args = {"/v", "/c", "a:\\x.bin"},
     .code = 4, .out = "Comparing card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\x.bin is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0\n",
     .files = {{"floppy-a/X.BIN", make_rom(32768, 0x40, true, false)}}},
    {.name = "compare_missing_file", .cards = {kW29C}, .args = {"/v", "/c", "a:\\none.bin"},
     .code = 3, .out = "Comparing card 1 of 1..Fail: Error opening file!\n"},
    // The update's own line, and its reason on standard error.
    {.name = "update_reason", .cards = {kW29C16}, .args = {"/v", "/f", "a:\\kvx66.bin"},
     .code = 4, .out = "Updating card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\kvx66.bin is 32,768 bytes: larger than the card's 16 KB limit by more than "
            "1,023 bytes\n",
     .checks = kCardsUntouched},
    {.name = "update_quiet", .cards = {kW29C16}, .args = {"/f", "a:\\kvx66.bin"}, .code = 4,
     .out = ""},
    // An image a PC's BIOS would not run for this card: its PCI data names
    // neither model in any image of its chain. The other model's image is
    // taken, with a warning; so is one that lists the card's device, one
    // whose second image names it, and one without PCI data (kNew).
    {.name = "image_for_another_card", .cards = {kW29C}, .args = {"/v", "/f", "a:\\kvx66.bin"},
     .code = 4, .out = "Updating card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\kvx66.bin is 32,768 bytes: an image for another card: its PCI data names "
            "1234:1111, and a PC runs an option ROM only for the card it names (1C7E:4B34 or "
            "1C7E:4B36)\n",
     .files = {{"floppy-a/KVX66.BIN", kAnotherCard}}, .checks = kCardsUntouched | kNoErase},
    {.name = "image_for_another_card_compared", .cards = {kW29C}, .args = {"/v", "/c", "a:\\kvx66.bin"},
     .code = 4, .out = "Comparing card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\kvx66.bin is 32,768 bytes: an image for another card: its PCI data names "
            "1234:1111, and a PC runs an option ROM only for the card it names (1C7E:4B34 or "
            "1C7E:4B36)\n",
     .files = {{"floppy-a/KVX66.BIN", kAnotherCard}}, .checks = kCardsUntouched | kNoErase},
    {.name = "image_for_another_card_examined", .cards = {kW29C}, .args = {"/i", "a:\\kvx66.bin"},
     .code = 4,
     .out = "Image a:\\kvx66.bin\nSize: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x00\n"
            "PCI data structure: vendor 1234, device 1111, class 018000, code type 0 (x86), last image\n"
            "Card 1 (PCI 00:08.0, 64 KB limit): refused: a:\\kvx66.bin is 32,768 bytes: an image "
            "for another card: its PCI data names 1234:1111, and a PC runs an option ROM only for "
            "the card it names (1C7E:4B34 or 1C7E:4B36)\n",
     .files = {{"floppy-a/KVX66.BIN", kAnotherCard}}, .checks = kCardsUntouched | kNoErase},
    {.name = "image_for_the_other_model", .cards = {kW29C}, .args = {"/v", "/f", "a:\\k6.bin"},
     .code = 0, .out = "Updating card 1 of 1..Pass!\n\n",
     .err = "Warning: card 1 is 1C7E:4B34, the image's PCI data names 1C7E:4B36\n",
     .files = {{"floppy-a/K6.BIN", kOtherModel}}},
    {.name = "image_for_the_other_model_examined", .cards = {kW29C}, .args = {"/i", "a:\\k6.bin"},
     .code = 0,
     .out = "Image a:\\k6.bin\nSize: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x00\n"
            "PCI data structure: vendor 1C7E, device 4B36, class 018000, code type 0 (x86), last image\n"
            "Card 1 (PCI 00:08.0, 64 KB limit): accepted\n"
            "Warning: card 1 is 1C7E:4B34, the image's PCI data names 1C7E:4B36\n",
     .files = {{"floppy-a/K6.BIN", kOtherModel}}},
    {.name = "image_listing_the_card", .cards = {kW29C}, .args = {"/v", "/f", "a:\\k6.bin"},
     .code = 0, .out = "Updating card 1 of 1..Pass!\n\n",
     .files = {{"floppy-a/K6.BIN", make_pci_image_naming(0x1C7E, 0x4B36, 0x4B34)}}},
    {.name = "image_listing_another_device", .cards = {kW29C}, .args = {"/v", "/f", "a:\\x.bin"},
     .code = 4, .out = "Updating card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\x.bin is 32,768 bytes: an image for another card: its PCI data names "
            "1C7F:4B34, and a PC runs an option ROM only for the card it names (1C7E:4B34 or "
            "1C7E:4B36)\n",
     .files = {{"floppy-a/X.BIN", make_pci_image_naming(0x1C7F, 0x4B34, 0x4B36)}}, .checks = kCardsUntouched | kNoErase},
    {.name = "image_naming_the_card_second", .cards = {kW29C}, .args = {"/v", "/f", "a:\\x.bin"},
     .code = 0, .out = "Updating card 1 of 1..Pass!\n\n",
     .files = {{"floppy-a/X.BIN", chain_naming_the_card_second()}}},
    // Conventions of the hosts.
    {.name = "help", .cards = {kW29C}, .args = {"--help"}, .code = 0, .out = kHelp,
     .checks = kNothingRead},
    {.name = "help_original_switch", .cards = {kW29C}, .args = {"/?"}, .code = 0, .out = kHelp},
    {.name = "version", .cards = {kW29C}, .args = {"--version", "/l"}, .code = 0,
     .out = "VEROVAVE Flash Memory Utility v1.04\n"},
};

INSTANTIATE_TEST_SUITE_P(
    Table, Switches,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(Program::built_in, Program::dos)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Program::dos ? "_dos" : "_built_in");
    });

// The built-in program's drives are host folders, where one file may have
// several names: a backup to any of them would overwrite the image.
class Links : public SimFixture {};

TEST_F(Links, BackupOverALinkToTheImageIsRefused) {
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("card0.rom", old_flash(0));
    write_file("floppy-a/KVX66.BIN", kNew);
    std::filesystem::create_symlink("KVX66.BIN", dir / "floppy-a/LINK.BIN");
    std::filesystem::create_hard_link(dir / "floppy-a/KVX66.BIN", dir / "floppy-a/HARD.BIN");
    write_machine(standard_machine({kW29C}));
    const std::pair<const char*, const char*> pairs[] = {
        {"a:\\link.bin", "a:\\kvx66.bin"}, {"a:\\kvx66.bin", "a:\\link.bin"},
        {"a:\\hard.bin", "a:\\kvx66.bin"}};
    for (const auto& [backup, image] : pairs) {
        SCOPED_TRACE(backup);
        const SimResult r = run({"/v", "/b", backup, "/f", image}, {.trace = true});
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(r.err, std::string(image) + " is the image to flash: a backup to " + backup +
                             " would overwrite it\n");
        for (const std::string& line : r.trace) EXPECT_EQ(line.compare(0, 6, "delay "), 0) << line;
        EXPECT_EQ(read_file("floppy-a/KVX66.BIN"), kNew);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "floppy-a/LINK.BIN"));
        EXPECT_EQ(read_file("card0.rom"), old_flash(0));
    }
}

// Real option ROMs as Debian ships them (ipxe-qemu, seabios): none is a
// whole number of 16 KB blocks summing to 0, so each is refused, with its
// reason; padded to whole blocks with its sum fixed, one that fits 128 KB
// is then refused only for what its PCI data names: another card.
std::vector<std::filesystem::path> real_option_roms() {
    std::vector<std::filesystem::path> found;
    const std::pair<const char*, const char*> places[] = {{"/usr/lib/ipxe/qemu", ".rom"},
                                                          {"/usr/share/seabios", ".bin"}};
    for (const auto& [folder, ext] : places) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string leaf = e.path().filename().string();
            const bool vga = leaf.rfind("vgabios-", 0) == 0;
            if (e.is_regular_file() && e.path().extension() == ext &&
                (vga || std::string(folder).find("ipxe") != std::string::npos))
                found.push_back(e.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string with_commas(size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// "8086:100E": what the ROM's first PCI data structure names; "" without one.
std::string pci_ids(const Bytes& rom) {
    if (rom.size() < 0x1A) return "";
    const size_t at = static_cast<size_t>(rom[0x18] | rom[0x19] << 8);
    if (at + 8 > rom.size() || std::string(rom.begin() + static_cast<long>(at),
                                           rom.begin() + static_cast<long>(at) + 4) != "PCIR")
        return "";
    char ids[16];
    std::snprintf(ids, sizeof ids, "%02X%02X:%02X%02X", rom[at + 5], rom[at + 4], rom[at + 7], rom[at + 6]);
    return ids;
}

class RealRoms : public SimFixture, public ::testing::WithParamInterface<Program> {};

TEST_P(RealRoms, RefusedWithTheirReasonsPaddedOrNot) {
    const auto roms = real_option_roms();
    if (roms.empty())
        GTEST_SKIP() << "no option ROMs of Debian's ipxe-qemu or seabios packages installed";
    const std::string dos = GetParam() == Program::dos ? VV_DOS_COM : "";
    std::filesystem::create_directories(dir / "floppy-a");
    write_machine(standard_machine({{"W29C", 128}}));
    const std::string card = "Card 1 (PCI 00:08.0, 128 KB limit): ";
    for (const auto& path : roms) {
        SCOPED_TRACE(path.string());
        Bytes rom = read_bytes(path);
        const size_t whole = rom.size() / 16384 * 16384;
        write_file("floppy-a/R.ROM", rom);
        const SimResult refused = run({"/i", "a:\\r.rom"}, {.dos = dos});
        EXPECT_EQ(refused.code, 4) << refused.out;
        const std::string reason =
            rom.size() / 1024 > 128 ? "larger than the card's 128 KB limit by more than 1,023 bytes"
                                    : "the byte sum over the whole blocks is " +
                                          sum_of(rom, whole) + ", not 0";
        const std::string line = card + "refused: a:\\r.rom is " + with_commas(rom.size()) + " bytes: ";
        const size_t at = refused.out.find(line);
        ASSERT_NE(at, std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find(reason, at), std::string::npos) << refused.out;
        if (rom.size() > 128 * 1024) continue;

        rom.resize((rom.size() + 16383) / 16384 * 16384, 0);
        rom = summed(rom);
        write_file("floppy-a/R.ROM", rom);
        const SimResult padded = run({"/i", "a:\\r.rom"}, {.dos = dos});
        const std::string ids = pci_ids(rom);
        if (ids.empty()) {
            EXPECT_EQ(padded.code, 0) << padded.out;
            EXPECT_NE(padded.out.find(card + "accepted\n"), std::string::npos) << padded.out;
            continue;
        }
        EXPECT_EQ(padded.code, 4) << padded.out;
        EXPECT_NE(padded.out.find(card + "refused: a:\\r.rom is " + with_commas(rom.size()) +
                                  " bytes: an image for another card: its PCI data names " + ids),
                  std::string::npos)
            << padded.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealRoms, ::testing::Values(Program::built_in, Program::dos),
                         [](const auto& info) {
                             return std::string(info.param == Program::dos ? "dos" : "built_in");
                         });

}  // namespace
}  // namespace vv::test
