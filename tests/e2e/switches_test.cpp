// The scripting switches (/l /i /b /c, reasons, --help, --version) through
// verovave-sim: every case of the table is run by the built-in program and
// by VEROVAVE.COM under --dos, and both must give its output, error output
// and exit code, and leave the cards and files it expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "support/files.h"
#include "support/help_text.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Program : uint8_t { built_in, dos };

// The flash files are 128 KB whatever ROM size limit a card has; the limit restricts what may be
// programmed, not the size of the file.
constexpr uint32_t kChip = 131072;
constexpr uint32_t kOldSize = 32768;

// A chip holding `rom`, erased beyond.
Bytes on_chip(Bytes rom) {
    // 0xFF is what erased flash reads as. A ROM longer than the chip would be cut to 128 KB here
    // without notice.
    rom.resize(kChip, 0xFF);
    return rom;
}

// What card k holds at start: a 32 KB ROM of its own.
Bytes old_flash(size_t k) {
    // The length byte 0x40 means 64 * 512 = 32768 bytes, the size of the ROM itself, so a backup
    // is expected to hold exactly those bytes. The last argument differs from card to card, so a
    // backup taken from the wrong card shows up as different bytes.
    return on_chip(make_rom(kOldSize, 0x40, true, true, static_cast<uint8_t>(7 + k)));
}

// The image on A: (KVX66.BIN), different from every card's ROM.
const Bytes kNew = make_rom(32768, 0x40);

// The chip's contents after a successful update: the image's whole 16 KB blocks, then erased bytes
// to the end. A file of 33,792 bytes would leave 33792 / 16384 = 2 blocks, 32768 bytes, and its
// last 1,024 would not be copied. The image must not have more whole blocks than the chip holds,
// since the copy does not check.
Bytes programmed(const Bytes& image) {
    Bytes f(kChip, 0xFF);
    std::copy(image.begin(), image.begin() + static_cast<long>(image.size() / 16384 * 16384),
              f.begin());
    return f;
}

Bytes with_bytes_changed(Bytes b, std::vector<uint32_t> at) {
    // Inverting a byte guarantees that it differs from what it was, which adding a chosen value
    // would not show at a glance. An offset listed twice would be turned back, and each one must
    // lie inside b.
    for (uint32_t k : at) b[k] = static_cast<uint8_t>(~b[k]);
    return b;
}

// The last byte set so that all of `rom` sums to 0.
Bytes summed(Bytes rom) {
    uint32_t sum = 0;
    // The loop leaves out the last byte, which is then chosen to complete the sum: a remainder of
    // 1 gives 255, and a remainder of 0 gives 256, which the cast turns into 0. The old last byte
    // does not matter, but there must be one, so rom may not be empty.
    for (size_t k = 0; k + 1 < rom.size(); ++k) sum += rom[k];
    rom.back() = static_cast<uint8_t>(256 - sum % 256);
    return rom;
}

// An image whose whole blocks do not sum to 0 while all its bytes do, as
// the option ROMs of common network and video cards are built.
Bytes with_tail(uint32_t size, uint32_t tail) {
    // The length byte is taken from the full size, tail included: 33792 / 512 = 66, or 0x42, for
    // kTail. For kPastLimit 66000 / 512 rounds down to 128, or 0x80. The body is built with its
    // sum left wrong and the tail without a signature, and only the joined file is summed, so the
    // correcting byte falls in the tail and the whole blocks alone do not come to 0.
    Bytes rom = make_rom(size - tail, static_cast<uint8_t>(size / 512), true, false);
    Bytes t = make_rom(tail, 0, false, false, 3);
    rom.insert(rom.end(), t.begin(), t.end());
    return summed(rom);
}

const Bytes kTail = with_tail(33792, 1024);
// The same with its last byte one higher: wrong in itself, padded or not.
const Bytes kTailWrong = [] {
    // Starting from a file that sums to 0, one more in the last byte makes the sum 0x01, even if
    // the byte wraps from 0xFF to 0x00. The whole blocks stay the same as kTail's, so only the
    // verdict on the file itself changes.
    Bytes b = kTail;
    ++b.back();
    return b;
}();
// Whole in itself, but 80 KB once padded: more than a 64 KB card decodes.
const Bytes kPastLimit = with_tail(66000, 464);
// 66560 is 65536 + 1024, one byte more than the excess of 1,023 bytes that a file may have over a
// 64 KB limit. kPastLimit, with 464 bytes too many, stays within that allowance and so is refused
// for another reason.
const Bytes kTooLarge = make_rom(66560, 0x80);
// One byte short of a 16 KB block, so the file has no whole block at all.
const Bytes kTooShort = make_rom(16383, 0x20);

// kTail as /p leaves it: zero bytes to 48 KB.
Bytes padded_to_blocks(Bytes b) {
    // Rounds the size up to a multiple of 16 KB: (33792 + 16383) / 16384 is 3, so kTail grows to
    // 49152 bytes, while 32768 gives 2 and stays as it is. The added bytes are zero and not 0xFF
    // because zeros leave the byte sum unchanged.
    b.resize((b.size() + 16383) / 16384 * 16384, 0);
    return b;
}

// Two chained images: another card's first, the one that names this card
// after it.
Bytes chain_naming_the_card_second() {
    // The first image is 16 KB, names 8086:100E and carries 0x00 where the second carries 0x80, so
    // a reader has to go on to the next image to find the card's own IDs. A check that stopped at
    // the first would refuse this file. The final summing covers both images together, 32 KB or
    // two whole blocks.
    Bytes rom = make_pci_image_naming(0x8086, 0x100E, 0, 0x00, 16384);
    const Bytes second = make_pci_image(16384, 0x80, 2);
    rom.insert(rom.end(), second.begin(), second.end());
    return summed(rom);
}

// The signature, size and sum of this image are in order; the IDs 1234:1111 alone are what gets it
// refused.
const Bytes kAnotherCard = make_pci_image_naming(0x1234, 0x1111);
const Bytes kUnsigned = make_rom(16384, 0x20, false);
const Bytes kBadSum = make_rom(32768, 0x40, true, false);
// Two chained images, the second naming another device.
const Bytes kChain = [] {
    // The first image is 20480 bytes long, so the second starts at 0x5000, the offset
    // examine_chain expects to see printed, and it does not fall on a 16 KB boundary. Together
    // they are 32768 bytes, two whole blocks.
    Bytes a = make_pci_image(20480, 0x00), b = make_pci_image(12288, 0x80, 2);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}();
// 4B36 is the other accepted model. On a 4B34 card such an image is taken with a warning, where
// one naming 1234:1111 is refused.
const Bytes kOtherModel = make_pci_image_naming(0x1C7E, 0x4B36);

// "0x59": the byte sum of the first n bytes, as /i shows it.
std::string sum_of(const Bytes& bytes, size_t n) {
    // The total is kept in 32 bits and reduced to its low byte only when printed; files of the
    // sizes used here cannot overflow it. n must not exceed the size of bytes.
    uint32_t sum = 0;
    for (size_t k = 0; k < n; ++k) sum += bytes[k];
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", sum % 256);
    return text;
}

std::string lower(std::string name) {
    // tolower is defined only for values of unsigned char and EOF, so a plain char that is
    // negative has to be converted first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// "1C291CA3": zlib's CRC-32 of the first n bytes, as the program shows it.
std::string crc_of(const Bytes& bytes, size_t n) {
    char text[12];
    std::snprintf(text, sizeof text, "%08lX", crc32(0L, bytes.data(), static_cast<uInt>(n)));
    return text;
}

// /i's line for the CRC-32 of the file's whole blocks.
std::string crc_line(const Bytes& file) {
    // The size is rounded down to whole blocks: 66,560 bytes give 4 blocks, and the CRC-32 covers
    // 65536 bytes. A file without a whole block has no such line in /i's output, so the facts for
    // kTooShort do not use this function.
    return "CRC-32 of the whole blocks: " + crc_of(file, file.size() / 16384 * 16384) + "\n";
}

// What a run must leave behind, besides its output.
enum Check : uint8_t {
    // Each check has a bit of its own so that a case can combine several with |. The bits up to
    // 128 fill a uint8_t, so one more check needs a wider type here and in Case::checks.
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

// Designated initializers in the table must follow this order of members. The members from err on
// have defaults, so a case that does not mention standard error still demands that it be empty,
// and one without checks is judged by its output and exit code alone.
struct Case {
    const char* name;
    std::vector<MachineCard> cards;
    std::vector<std::string> args;
    int code;
    std::string out;           // the whole of standard output
    std::string err = "";      // the whole of standard error
    std::vector<std::pair<std::string, Bytes>> files = {};  // written after the cards' ROMs
    uint8_t checks = kNone;
    // The state of drive A: as the machine file gives it. Cases also set "none" and
    // "write-protected", and expect a backup to A: to end with exit code 7.
    Json disk_a = "ready";
    std::vector<std::pair<std::string, Bytes>> made = {};  // files the run must leave, as they are
    std::vector<std::string> not_made = {};                 // files it must not leave
};

// The same table entry serves both programs, so a difference between them in output, exit code or
// files left fails one of the two.
class Switches : public SimFixture,
                 public ::testing::WithParamInterface<std::tuple<Case, Program>> {
protected:
    // Lays out the folder of a run and starts the program. Names are relative to dir, which is the
    // program's drive C:, with floppy-a as its drive A:. The case's own files are written last, so
    // an entry for card0.rom or floppy-a/KVX66.BIN replaces the default written just before.
    SimResult play(const Case& c, Program program) {
        std::filesystem::create_directories(dir / "floppy-a");
        for (size_t k = 0; k < c.cards.size(); ++k)
            write_file("card" + std::to_string(k) + ".rom", old_flash(k));
        write_file("floppy-a/KVX66.BIN", kNew);
        for (const auto& [name, bytes] : c.files) {
            // An entry may lie in a folder that does not exist yet. SUB2/X.BIN is there to make
            // the folder SUB2, which then stands in the way of the second card's backup name.
            std::filesystem::create_directories((dir / name).parent_path());
            write_file(name, bytes);
        }
        write_machine(standard_machine(c.cards, c.disk_a));
        // A trace is asked for only when one of these three checks will read it. A new check that
        // looks at r.trace has to be added to this mask, or it would judge a run for which no
        // trace was requested.
        const bool trace = (c.checks & (kNothingRead | kNoErase | kNoCardSought)) != 0;
        return run(c.args, {.trace = trace, .dos = program == Program::dos ? VV_DOS_COM : ""});
    }

    void check_after(const Case& c, const SimResult& r) {
        for (size_t k = 0; k < c.cards.size(); ++k) {
            const std::string card = "card" + std::to_string(k) + ".rom";
            if (c.checks & kBackupsAreOldRoms) {
                // The backup is compared with the first 32 KB only, because it is as long as the
                // ROM says it is, not as long as the chip. Holding the bytes in a variable also
                // matters: begin() and end() must come from one and the same vector.
                const Bytes old = old_flash(k);
                EXPECT_EQ(read_dos_file("floppy-a/old" + std::to_string(k + 1) + ".bin"),
                          Bytes(old.begin(), old.begin() + kOldSize))
                    << k;
            }
            if (c.checks & kCardsHoldTheImage) {
                // The whole 128 KB is compared, so nothing of the old ROM may remain past the
                // image's 32 KB: those bytes must read 0xFF.
                EXPECT_EQ(read_file(card), programmed(kNew)) << k;
            }
            if (c.checks & kCardsUntouched) {
                // This compares with the default contents, so it does not suit a case that
                // supplies its own card ROM through files.
                EXPECT_EQ(read_file(card), old_flash(k)) << k;
            }
        }
        if (c.checks & kBackupUnnumbered) {
            const Bytes old = old_flash(0);
            EXPECT_EQ(read_dos_file("floppy-a/old.bin"), Bytes(old.begin(), old.begin() + kOldSize));
        }
        if (c.checks & kNothingRead) {
            // compare gives 0 where the line begins with the given word, so these lines demand
            // that no line begins with rd8, rd16 or int13. Finding the cards is still allowed, and
            // the check thus shows that a run stopped after the search but before reading a ROM or
            // trying the diskette.
            for (const std::string& line : r.trace) {
                EXPECT_NE(line.compare(0, 3, "rd8"), 0) << line;
                EXPECT_NE(line.compare(0, 4, "rd16"), 0) << line;
                EXPECT_NE(line.compare(0, 5, "int13"), 0) << line;
            }
        }
        if (c.checks & kNoCardSought) {
            // Stricter than the check above: a delay is the only thing the trace may contain, so
            // even the search for a card counts as a failure.
            for (const std::string& line : r.trace) EXPECT_EQ(line.compare(0, 6, "delay "), 0) << line;
        }
        if (c.checks & kFilesUnchanged) {
            // KVX66.BIN is held to kNew here, so a case that puts another image under that name
            // cannot use this check.
            EXPECT_EQ(read_file("floppy-a/KVX66.BIN"), kNew);
            for (const auto& [name, bytes] : c.files) EXPECT_EQ(read_file(name), bytes) << name;
        }
        // DOS names its files in capitals, the built-in program as given.
        for (const auto& [name, bytes] : c.made) EXPECT_EQ(read_dos_file(name), bytes) << name;
        // Both spellings are tried, since the host's file system may tell capitals from small
        // letters and the two programs name their files differently.
        for (const std::string& name : c.not_made)
            EXPECT_FALSE(std::filesystem::exists(dir / name) ||
                         std::filesystem::exists(dir / lower(name)))
                << name;
        if (c.checks & kNoErase) {
            // The W29C's erase: AA 55 80 AA 55 10, the last at 0x5555.
            const auto values = out32_values(r.trace);
            // Each value carries the address above its low eight bits and the data byte in them:
            // 0x5555 << 8 | 0x10 is 0x555510. It is the last write of the sequence and the one
            // that starts the erase, so its absence is enough to show that no chip erase was
            // begun.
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
    // The expectations above are not fatal, so the cards and files are examined even when the
    // output was wrong, and one run shows both kinds of damage.
    check_after(c, r);
}

const MachineCard kW29C{"W29C"};
// KVX66.BIN is 32,768 bytes, 16,384 more than this card's limit, so the usual image becomes one
// that is refused without a special file.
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
    "CRC-32 of the whole blocks: " + crc_of(kNew, kNew.size()) + "\n"
    "PCI data structure: none\n";

// One 64 KB card and the refusal of a file; the facts are the table's
// lines for the file's own kind of fault.
Case refusal(const char* name, Bytes file, std::string facts, std::string reason) {
    // The file is stored as X.BIN on A: and named in small letters on the command line. facts must
    // end with its own newline, while reason is the text after the file name, without one. The
    // card is a 64 KB one, so the reasons that mention a limit are worked out for 64 KB.
    return Case{.name = name,
                .cards = {kW29C},
                .args = {"/i", "a:\\x.bin"},
                .code = 4,
                .out = "Image a:\\x.bin\n" + facts +
                       "Card 1 (PCI 00:08.0, 64 KB limit): refused: a:\\x.bin " + reason + "\n",
                .files = {{"floppy-a/X.BIN", std::move(file)}}};
}

// The expected texts are put together while this array is being initialized, and objects of one
// source file are initialized in the order they are written. The images, card constants, kHelp and
// kNewFacts therefore have to stay above it. Numbers in the texts come from the files: 33,792
// bytes need 15,360 zeros to reach 49,152, and bytes changed at 0x4123 and 0x7FFF give a first
// difference at 0x04123 and a count of 2.
const Case kCases[] = {
    // /l
    {.name = "list_no_card", .cards = {}, .args = {"/l"}, .code = 1,
     .out = "Fail: Talvero Quarn 66 is not found!\n"},
    {.name = "list_one_card", .cards = {kW29C}, .args = {"/l"}, .code = 0,
     .out = "Card 1 (PCI 00:08.0, 64 KB limit): device 4B34, Winbond W29C; ROM: signature 55 AA, "
            "length 32 KB, sum 0, CRC-32 " + crc_of(old_flash(0), kOldSize) + ", no PCI data\n",
     .checks = kCardsUntouched},
    // A PCI option ROM, an erased chip and a chip of another make.
    {.name = "list_three_cards",
     .cards = {kMX29F128, {.chip = "AT49F", .rom_kb = 16, .flash = "erased.rom"},
               {.chip = foreign_chip(0x01, 0x02)}},
     .args = {"/l"}, .code = 0,
     .out = "Card 1 (PCI 00:08.0, 128 KB limit): device 4B34, Macronix MX29F; ROM: signature 55 AA, "
            "length 20 KB, sum 0, CRC-32 " + crc_of(make_pci_image(20480, 0x80), 20480) +
            ", PCI data 1C7E:4B34\n"
            "Card 2 (PCI 00:09.0, 16 KB limit): device 4B34, Atmel AT49F; ROM: no signature (FF FF), "
            "length 127.5 KB, sum 0, CRC-32 " + crc_of(Bytes(130560, 0xFF), 130560) + ", no PCI data\n"
            "Card 3 (PCI 00:0A.0, 64 KB limit): device 4B34, unknown chip (ID 01 02); ROM: signature "
            "55 AA, length 32 KB, sum 0, CRC-32 " + crc_of(old_flash(2), kOldSize) + ", no PCI data\n",
     .files = {{"card0.rom", on_chip(make_pci_image(20480, 0x80))}}},
    {.name = "list_both_models", .cards = {kW29C, {.device = 0x4B36}}, .args = {"/l"}, .code = 1,
     .out = "K4 & K6 : could not be compossible"},
    // /i without a card: each ROM size limit in its place.
    {.name = "examine_without_card", .cards = {}, .args = {"/i", "a:\\kvx66.bin"}, .code = 0,
     .out = kNewFacts +
            "16 KB limit: refused: a:\\kvx66.bin is 32,768 bytes: 16,384 bytes more than a 16 KB "
            "limit, which a file may pass by 1,023 bytes at most\n"
            "64 KB limit: accepted\n128 KB limit: accepted\n"},
    {.name = "examine_two_cards_one_refuses", .cards = {kW29C, kW29C16},
     .args = {"/i", "a:\\kvx66.bin"}, .code = 4,
     .out = kNewFacts + "Card 1 (PCI 00:08.0, 64 KB limit): accepted\n"
                        "Card 2 (PCI 00:09.0, 16 KB limit): refused: a:\\kvx66.bin is 32,768 bytes: "
                        "16,384 bytes more than the card's 16 KB limit, which a file may pass by "
                        "1,023 bytes at most\n",
     .checks = kCardsUntouched},
    {.name = "examine_missing_file", .cards = {kW29C}, .args = {"/i", "a:\\none.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n"},
    refusal("examine_too_large", kTooLarge,
            "Size: 66,560 bytes: 4 whole 16 KB blocks, the last 1,024 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x80, 64 KB\nByte sum over the whole blocks: 0x00\n" +
                crc_line(kTooLarge) + "Byte sum of the whole file: " + sum_of(kTooLarge, kTooLarge.size()) + "\n"
            "PCI data structure: none\n",
            "is 66,560 bytes: 1,024 bytes more than the card's 64 KB limit, which a file may pass "
            "by 1,023 bytes at most"),
    refusal("examine_too_short", kTooShort,
            "Size: 16,383 bytes: 0 whole 16 KB blocks, the last 16,383 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x20, 16 KB\n"
            "Byte sum of the whole file: " + sum_of(kTooShort, kTooShort.size()) + "\n"
            "PCI data structure: none\n",
            "is 16,383 bytes: shorter than one 16 KB block"),
    // What would mend the file, where the file itself says.
    refusal("examine_too_short_to_pad", summed(kTooShort),
            "Size: 16,383 bytes: 0 whole 16 KB blocks, the last 16,383 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x20, 16 KB\nByte sum of the whole file: 0x00\n"
            "PCI data structure: none\n",
            "is 16,383 bytes: shorter than one 16 KB block; its own bytes sum to 0: pad it with "
            "zero bytes to 16 KB (/p does)"),
    refusal("examine_no_signature", kUnsigned,
            "Size: 16,384 bytes: 1 whole 16 KB block\nSignature: none (AA 55)\n"
            "Length byte: 0x20, 16 KB\nByte sum over the whole blocks: 0x00\n" + crc_line(kUnsigned) +
                "PCI data structure: none\n",
            "is 16,384 bytes: it begins AA 55, not the signature 55 AA"),
    refusal("examine_bad_sum", kBadSum,
            "Size: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x01\n" + crc_line(kBadSum) +
                "PCI data structure: none\n",
            "is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0: the file itself is "
            "wrong (damaged, or its sum never set)"),
    refusal("examine_tail", kTail,
            "Size: 33,792 bytes: 2 whole 16 KB blocks, the last 1,024 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x42, 33 KB\nByte sum over the whole blocks: " +
                sum_of(kTail, 32768) + "\n" + crc_line(kTail) + "Byte sum of the whole file: 0x00\nPCI data structure: none\n",
            "is 33,792 bytes: not a whole number of 16 KB blocks, and its own bytes sum to 0: pad it "
            "with zero bytes to 48 KB (/p does)"),
    refusal("examine_tail_wrong_in_itself", kTailWrong,
            "Size: 33,792 bytes: 2 whole 16 KB blocks, the last 1,024 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x42, 33 KB\nByte sum over the whole blocks: " +
                sum_of(kTailWrong, 32768) + "\n" + crc_line(kTailWrong) + "Byte sum of the whole file: 0x01\nPCI data structure: none\n",
            "is 33,792 bytes: not a whole number of 16 KB blocks; the last 1,024 bytes would be "
            "ignored and the byte sum over the whole blocks is " + sum_of(kTailWrong, 32768) +
                ", not 0; the whole file sums to 0x01, not 0 either: the file itself is wrong"),
    refusal("examine_padding_past_the_limit", kPastLimit,
            "Size: 66,000 bytes: 4 whole 16 KB blocks, the last 464 bytes ignored\n"
            "Signature: 55 AA\nLength byte: 0x80, 64 KB\nByte sum over the whole blocks: " +
                sum_of(kPastLimit, 65536) + "\n" + crc_line(kPastLimit) + "Byte sum of the whole file: 0x00\nPCI data structure: none\n",
            "is 66,000 bytes: not a whole number of 16 KB blocks, and its own bytes sum to 0, but "
            "padded to whole 16 KB blocks it would be 80 KB, more than the card's 64 KB limit"),
    // A chain of two PCI images, the second naming another device.
    {.name = "examine_chain", .cards = {}, .args = {"/i", "a:\\x.bin"}, .code = 0,
     .out = "Image a:\\x.bin\nSize: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
            "Length byte: 0x28, 20 KB\nByte sum over the whole blocks: 0x00\n" + crc_line(kChain) +
            "PCI data structure: vendor 1C7E, device 4B34, class 018000, code type 0 (x86), not the "
            "last image\n"
            "Chained image 2 at 0x05000: vendor 1C7E, device 4B34, class 018000, code type 0 (x86), "
            "last image\n"
            "16 KB limit: refused: a:\\x.bin is 32,768 bytes: 16,384 bytes more than a 16 KB limit, "
            "which a file may pass by 1,023 bytes at most\n"
            "64 KB limit: accepted\n128 KB limit: accepted\n",
     .files = {{"floppy-a/X.BIN", kChain}}},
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
     .err = "a:\\old11.bin is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0: the "
            "file itself is wrong (damaged, or its sum never set)\n",
     .files = {{"floppy-a/OLD11.BIN", make_rom(32768, 0x40, true, false)}},
     .checks = kBackupsAreOldRoms | kCardsUntouched},
    // /c
    {.name = "compare_same", .cards = {kW29C}, .args = {"/v", "/c", "a:\\kvx66.bin"}, .code = 0,
     .out = "Comparing card 1 of 1..Same! CRC-32 " + crc_of(kNew, kNew.size()) + "\n\n",
     .files = {{"card0.rom", programmed(kNew)}}},
    {.name = "compare_second_card_differs", .cards = {kW29C, kAT49F},
     .args = {"/v", "/c", "a:\\kvx66.bin"}, .code = 8,
     .out = "Comparing card 1 of 2..Same! CRC-32 " + crc_of(kNew, kNew.size()) + "\n\n"
            "Comparing card 2 of 2..Differs at offset 0x04123: 2 bytes differ! CRC-32 " +
            crc_of(with_bytes_changed(programmed(kNew), {0x4123, 0x7FFF}), kNew.size()) + ", image " +
            crc_of(kNew, kNew.size()) + "\n\n",
     .files = {{"card0.rom", programmed(kNew)},
               {"card1.rom", with_bytes_changed(programmed(kNew), {0x4123, 0x7FFF})}},
     .checks = kNoErase},
    {.name = "compare_quiet", .cards = {kW29C}, .args = {"/c", "a:\\kvx66.bin"}, .code = 8,
     .out = "", .checks = kCardsUntouched},
    {.name = "compare_invalid_image", .cards = {kW29C}, .args = {"/v", "/c", "a:\\x.bin"},
     .code = 4, .out = "Comparing card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\x.bin is 32,768 bytes: the byte sum over its whole blocks is 0x01, not 0: the file "
            "itself is wrong (damaged, or its sum never set)\n",
     .files = {{"floppy-a/X.BIN", make_rom(32768, 0x40, true, false)}}},
    {.name = "compare_missing_file", .cards = {kW29C}, .args = {"/v", "/c", "a:\\none.bin"},
     .code = 3, .out = "Comparing card 1 of 1..Fail: Error opening file!\n"},
    // The update's own line, and its reason on standard error.
    {.name = "update_reason", .cards = {kW29C16}, .args = {"/v", "/f", "a:\\kvx66.bin"},
     .code = 4, .out = "Updating card 1 of 1..Fail: Invalid file!\n",
     .err = "a:\\kvx66.bin is 32,768 bytes: 16,384 bytes more than the card's 16 KB limit, which a "
            "file may pass by 1,023 bytes at most\n",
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
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x00\n" + crc_line(kAnotherCard) +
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
            "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x00\n" + crc_line(kOtherModel) +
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
    // Tasks that do not go together: none is done, whatever their order.
    {.name = "tasks_backup_update_compare", .cards = {kW29C},
     .args = {"/v", "/b", "c:\\x.bin", "/f", "a:\\kvx66.bin", "/c", "a:\\kvx66.bin"}, .code = 9,
     .out = "", .err = "/b, /f and /c do not go together: one task a run, or /b with /f\n",
     .checks = kNoCardSought | kCardsUntouched, .not_made = {"X.BIN"}},
    {.name = "tasks_list_examine", .cards = {kW29C}, .args = {"/l", "/i", "a:\\kvx66.bin"},
     .code = 9, .out = "", .err = "/l and /i do not go together: one task a run, or /b with /f\n",
     .checks = kNoCardSought},
    {.name = "tasks_update_pad", .cards = {kW29C},
     .args = {"/f", "a:\\kvx66.bin", "/p", "a:\\kvx66.bin", "c:\\p.bin", "/f", "a:\\kvx66.bin"},
     .code = 9, .out = "", .err = "/f and /p do not go together: one task a run, or /b with /f\n",
     .checks = kNoCardSought | kCardsUntouched, .not_made = {"P.BIN"}},
    {.name = "tasks_then_help", .cards = {kW29C}, .args = {"/l", "/c", "a:\\kvx66.bin", "/?"},
     .code = 0, .out = kHelp, .checks = kNoCardSought},
    // Every name before the first card: none of the cards is backed up or
    // updated when one card's name cannot be used.
    {.name = "names_tenth_card_too_long", .cards = std::vector<MachineCard>(10, kW29C),
     .args = {"/v", "/b", "a:\\" + std::string(31, 'b') + "#.bin", "/f", "a:\\kvx66.bin"},
     .code = 3, .out = "Fail: Error opening file!\n",
     .err = "a:\\" + std::string(31, 'b') + "#.bin for card 10 is longer than 39 characters\n",
     .checks = kNothingRead | kCardsUntouched},
    {.name = "names_image_a_device", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "c:\\k#.bin", "/f", "c:\\prn.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n", .err = "c:\\prn.bin names the DOS device PRN, not a file\n",
     .checks = kNothingRead | kCardsUntouched, .not_made = {"K1.BIN"}},
    {.name = "names_image_too_long", .cards = {kW29C},
     .args = {"/v", "/b", "c:\\k.bin", "/f", "c:\\" + std::string(40, 'n') + ".bin"}, .code = 3,
     .out = "Fail: Error opening file!\n",
     .err = "c:\\" + std::string(40, 'n') + ".bin is longer than 39 characters\n",
     .checks = kNothingRead | kCardsUntouched, .not_made = {"K.BIN"}},
    {.name = "names_folder_not_there", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "c:\\none\\k#.bin", "/f", "a:\\kvx66.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n", .err = "c:\\none\\k1.bin is in a folder that is not there\n",
     .checks = kNothingRead | kCardsUntouched},
    // Card 2's name is a folder: card 1 is not backed up either.
    {.name = "names_second_card_a_folder", .cards = {kW29C, kW29C},
     .args = {"/v", "/b", "c:\\sub#", "/f", "a:\\kvx66.bin"}, .code = 3,
     .out = "Fail: Error opening file!\n", .err = "c:\\sub2 is a folder or a read-only file\n",
     .files = {{"SUB2/X.BIN", kNew}}, .checks = kNothingRead | kCardsUntouched,
     .not_made = {"SUB1"}},
    // /p: zero bytes to whole blocks into a new file; no card is looked for.
    {.name = "pad", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\p.bin"}, .code = 0,
     .out = "Padded a:\\t.bin (33,792 bytes) with 15,360 zero bytes into c:\\p.bin (48 KB)\n",
     .files = {{"floppy-a/T.BIN", kTail}}, .checks = kNoCardSought | kFilesUnchanged,
     .made = {{"P.BIN", padded_to_blocks(kTail)}}},
    {.name = "pad_whole_blocks", .cards = {}, .args = {"/p", "a:\\kvx66.bin", "c:\\p.bin"},
     .code = 0, .out = "Padded a:\\kvx66.bin (32,768 bytes) with 0 zero bytes into c:\\p.bin (32 KB)\n",
     .made = {{"P.BIN", kNew}}},
    {.name = "pad_wrong_in_itself", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\p.bin"},
     .code = 4, .out = "Fail: Invalid file!\n",
     .err = "a:\\t.bin is 33,792 bytes: its own bytes sum to 0x01, not 0: zero bytes cannot mend "
            "that, and no sum is made up\n",
     .files = {{"floppy-a/T.BIN", kTailWrong}}, .checks = kNoCardSought, .not_made = {"P.BIN"}},
    {.name = "pad_no_signature", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\p.bin"},
     .code = 4, .out = "Fail: Invalid file!\n",
     .err = "a:\\t.bin is 16,384 bytes: it begins AA 55, not the signature 55 AA\n",
     .files = {{"floppy-a/T.BIN", make_rom(16384, 0x20, false)}}, .not_made = {"P.BIN"}},
    {.name = "pad_larger_than_the_chip", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\p.bin"},
     .code = 4, .out = "Fail: Invalid file!\n",
     .err = "a:\\t.bin is 131,073 bytes: larger than the 128 KB chip\n",
     .files = {{"floppy-a/T.BIN", summed(make_rom(131073, 0xFF))}}, .not_made = {"P.BIN"}},
    {.name = "pad_never_over_a_file", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\p.bin"},
     .code = 3, .out = "Fail: Error opening file!\n", .err = "c:\\p.bin exists: /p writes a new file only\n",
     .files = {{"floppy-a/T.BIN", kTail}, {"P.BIN", kNew}}, .checks = kNoCardSought | kFilesUnchanged},
    {.name = "pad_missing_image", .cards = {kW29C}, .args = {"/p", "a:\\none.bin", "c:\\p.bin"},
     .code = 3, .out = "Fail: Error opening file!\n", .not_made = {"P.BIN"}},
    {.name = "pad_into_a_device", .cards = {kW29C}, .args = {"/p", "a:\\t.bin", "c:\\nul.bin"},
     .code = 3, .out = "Fail: Error opening file!\n", .err = "c:\\nul.bin names the DOS device NUL, not a file\n",
     .files = {{"floppy-a/T.BIN", kTail}}},
    // One card of several: the others are neither backed up nor touched.
    {.name = "one_card_backed_up_and_updated", .cards = {kW29C, kW29C},
     .args = {"/v", "/n", "2", "/b", "a:\\old.bin", "/f", "a:\\kvx66.bin"}, .code = 0,
     .out = "Backing up card 2 of 2..Pass!\n\nUpdating card 2 of 2..Pass!\n\n",
     .made = {{"card0.rom", old_flash(0)},
              {"card1.rom", programmed(kNew)},
              {"floppy-a/old.bin", [] {
                   // With /n 2 the single backup must hold the ROM of the second card, index 1
                   // here. The local copy is needed because two calls of old_flash would give
                   // iterators into two different vectors.
                   const Bytes old = old_flash(1);
                   return Bytes(old.begin(), old.begin() + kOldSize);
               }()}}},
    {.name = "one_card_not_there", .cards = {kW29C, kW29C}, .args = {"/n", "3", "/c", "a:\\kvx66.bin"},
     .code = 1, .out = "", .err = "Card 3 is not there: 2 found\n", .checks = kNothingRead | kCardsUntouched},
    {.name = "one_card_not_a_number", .cards = {kW29C}, .args = {"/n", "1x", "/l"}, .code = 9, .out = "",
     .err = "/n takes a card's number, 1 to 10, not 1x\n", .checks = kNoCardSought | kCardsUntouched},
    {.name = "one_card_without_a_task", .cards = {kW29C}, .args = {"/n", "1"}, .code = 9, .out = "",
     .err = "/n goes with a task: /l, /i, /c, /b or /f\n", .checks = kNoCardSought | kCardsUntouched},
    // Conventions of the hosts.
    {.name = "help", .cards = {kW29C}, .args = {"--help"}, .code = 0, .out = kHelp,
     .checks = kNothingRead},
    {.name = "help_original_switch", .cards = {kW29C}, .args = {"/?"}, .code = 0, .out = kHelp},
    {.name = "version", .cards = {kW29C}, .args = {"--version", "/l"}, .code = 0,
     .out = "VEROVAVE Flash Memory Utility v1.04\n"},
};

// Combine runs each entry of the table once per program, and the suffix below keeps the names
// unique, as GoogleTest requires.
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

// Runs the built-in program only, in three rounds over the same folder without laying it out
// again. That works because a refused run has to leave the image, the link and the card as they
// were, which the end of each round confirms.
TEST_F(Links, BackupOverALinkToTheImageIsRefused) {
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("card0.rom", old_flash(0));
    write_file("floppy-a/KVX66.BIN", kNew);
    // The target of a symbolic link is resolved from the folder the link lies in, so the bare name
    // points at the image beside it.
    std::filesystem::create_symlink("KVX66.BIN", dir / "floppy-a/LINK.BIN");
    // A hard link has no target to follow: both names are equal entries for one file, so neither
    // comparing nor resolving the paths shows that they meet. Only the identity of the file does.
    std::filesystem::create_hard_link(dir / "floppy-a/KVX66.BIN", dir / "floppy-a/HARD.BIN");
    write_machine(standard_machine({kW29C}));
    // The backup name comes first and the image second. The symbolic link is tried on either side,
    // since following it for just one of the two names would let the other order through.
    const std::pair<const char*, const char*> pairs[] = {
        {"a:\\link.bin", "a:\\kvx66.bin"}, {"a:\\kvx66.bin", "a:\\link.bin"},
        {"a:\\hard.bin", "a:\\kvx66.bin"}};
    for (const auto& [backup, image] : pairs) {
        SCOPED_TRACE(backup);
        const SimResult r = run({"/v", "/b", backup, "/f", image}, {.trace = true});
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(r.err, std::string(image) + " is the image to flash: a backup to " + backup +
                             " would overwrite it\n");
        // Only delays may be traced: the refusal has to come before a card is looked for.
        for (const std::string& line : r.trace) EXPECT_EQ(line.compare(0, 6, "delay "), 0) << line;
        EXPECT_EQ(read_file("floppy-a/KVX66.BIN"), kNew);
        // The image's contents alone would not show a link that had been replaced by a file of its
        // own, so the link itself is checked as well.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "floppy-a/LINK.BIN"));
        EXPECT_EQ(read_file("card0.rom"), old_flash(0));
    }
}

// Real option ROMs as Debian ships them (ipxe-qemu, seabios): none is a
// whole number of 16 KB blocks summing to 0, so each is refused, with its
// reason, which says to pad one whose own bytes sum to 0. /p pads such a
// ROM into a file that is then refused, if at all, only for what its PCI
// data names: another card.
std::vector<std::filesystem::path> real_option_roms() {
    std::vector<std::filesystem::path> found;
    const std::pair<const char*, const char*> places[] = {{"/usr/lib/ipxe/qemu", ".rom"},
                                                          {"/usr/share/seabios", ".bin"}};
    for (const auto& [folder, ext] : places) {
        // With an error code, a folder that is not there yields an empty range and no exception,
        // so a machine without one of the packages simply contributes no ROMs from it.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string leaf = e.path().filename().string();
            const bool vga = leaf.rfind("vgabios-", 0) == 0;
            // In the iPXE folder the extension is enough. In the SeaBIOS folder only names
            // beginning with vgabios- are taken, because other .bin files there are not option
            // ROMs.
            if (e.is_regular_file() && e.path().extension() == ext &&
                (vga || std::string(folder).find("ipxe") != std::string::npos))
                found.push_back(e.path());
        }
    }
    // Directories are listed in no particular order; sorting makes the sequence of rounds the same
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

std::string with_commas(size_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so the positions still to come are not shifted: 1234567 becomes
    // 1234,567 and then 1,234,567. The index is signed because a number of one or two digits
    // starts below 0, and at 0 no comma is wanted, so 999 stays as it is.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// "8086:100E": what the ROM's first PCI data structure names; "" without one.
std::string pci_ids(const Bytes& rom) {
    // The pointer to the PCI data structure occupies bytes 0x18 and 0x19, so a shorter ROM cannot
    // have one.
    if (rom.size() < 0x1A) return "";
    const size_t at = static_cast<size_t>(rom[0x18] | rom[0x19] << 8);
    // The IDs end at at + 7, so at least eight bytes must remain from at on. This test comes first
    // because the pointer is taken from the file and may lead past its end; only when it passes is
    // the four-letter signature read.
    if (at + 8 > rom.size() || std::string(rom.begin() + static_cast<long>(at),
                                           rom.begin() + static_cast<long>(at) + 4) != "PCIR")
        return "";
    char ids[16];
    // Vendor and device are stored low byte first, so the higher index is printed first: bytes 86
    // 80 0E 10 give 8086:100E.
    std::snprintf(ids, sizeof ids, "%02X%02X:%02X%02X", rom[at + 5], rom[at + 4], rom[at + 7], rom[at + 6]);
    return ids;
}

class RealRoms : public SimFixture, public ::testing::WithParamInterface<Program> {};

TEST_P(RealRoms, RefusedWithTheirReasonsThenPadded) {
    const auto roms = real_option_roms();
    if (roms.empty())
        GTEST_SKIP() << "no option ROMs of Debian's ipxe-qemu or seabios packages installed";
    const std::string dos = GetParam() == Program::dos ? VV_DOS_COM : "";
    std::filesystem::create_directories(dir / "floppy-a");
    // A limit of 128 KB equals the size of the chip, so as many ROMs as possible get past the size
    // check and are judged by their sum and their PCI data.
    write_machine(standard_machine({{"W29C", 128}}));
    const std::string card = "Card 1 (PCI 00:08.0, 128 KB limit): ";
    int padded_count = 0;
    for (const auto& path : roms) {
        SCOPED_TRACE(path.string());
        const Bytes rom = read_bytes(path);
        const size_t whole = rom.size() / 16384 * 16384;
        const Bytes padded = padded_to_blocks(rom);
        const bool own_sum_zero = sum_of(rom, rom.size()) == "0x00";
        write_file("floppy-a/R.ROM", rom);
        // The output of the previous ROM has to go, in either spelling, because /p refuses to
        // write over an existing file and would otherwise fail from the second round on.
        std::filesystem::remove(dir / "P.ROM");
        std::filesystem::remove(dir / "p.rom");
        const SimResult refused = run({"/i", "a:\\r.rom"}, {.dos = dos});
        EXPECT_EQ(refused.code, 4) << refused.out;
        std::string reason;
        // The order follows the program's own: size first, then the sum. Whole kilobytes are
        // compared so that up to 1,023 bytes too many still pass: 132,095 / 1024 is 128, but
        // 132,096 / 1024 is 129. The advice to pad is expected only where the padded file fits the
        // card, with a further clause if the PCI data names another card; the newline in the other
        // branch checks that no such clause follows.
        if (rom.size() / 1024 > 128)
            reason = with_commas(rom.size() - 131072) + " bytes more than the card's 128 KB limit";
        else if (own_sum_zero && padded.size() <= 131072)
            reason = "its own bytes sum to 0: pad it with zero bytes to " +
                     std::to_string(padded.size() / 1024) + " KB (/p does)" +
                     (pci_ids(rom).empty() || pci_ids(rom) == "1C7E:4B34"
                          ? "\n"
                          : ", though its PCI data names " + pci_ids(rom) + ", another card\n");
        else
            reason = "the byte sum over the whole blocks is " + sum_of(rom, whole) + ", not 0";
        const std::string line = card + "refused: a:\\r.rom is " + with_commas(rom.size()) + " bytes: ";
        const size_t at = refused.out.find(line);
        // The position found here is where the search for the reason begins, so the test cannot go
        // on without it. Starting there keeps the facts printed earlier, which also speak of byte
        // sums, from being taken for the reason.
        ASSERT_NE(at, std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find(reason, at), std::string::npos) << refused.out;

        const SimResult pad = run({"/p", "a:\\r.rom", "c:\\p.rom"}, {.dos = dos});
        // Zero bytes cannot change a sum, and a ROM larger than the chip cannot be used, so in
        // both cases /p has to fail and leave no file. At this point the remaining ROMs are at
        // most 131072 bytes, a multiple of 16384, so padding them does not take them over the
        // chip's size.
        if (!own_sum_zero || rom.size() > 131072) {
            EXPECT_EQ(pad.code, 4) << pad.err;
            EXPECT_FALSE(std::filesystem::exists(dir / "P.ROM") || std::filesystem::exists(dir / "p.rom"));
            continue;
        }
        ++padded_count;
        ASSERT_EQ(pad.code, 0) << pad.err;
        // The file must be the ROM itself followed by zeros and nothing else, which also shows
        // that /p did not adjust a byte to make up the sum.
        EXPECT_EQ(read_dos_file("P.ROM"), padded);
        const SimResult judged = run({"/i", "c:\\p.rom"}, {.dos = dos});
        const std::string ids = pci_ids(padded);
        // After padding, size and sum are no longer grounds for refusal, which leaves the IDs. A
        // ROM without PCI data or naming this card is accepted with exit code 0; the others are
        // refused with 4, and the text must give the IDs as the reason.
        if (ids.empty() || ids == "1C7E:4B34") {
            EXPECT_EQ(judged.code, 0) << judged.out;
            EXPECT_NE(judged.out.find(card + "accepted\n"), std::string::npos) << judged.out;
            continue;
        }
        EXPECT_EQ(judged.code, 4) << judged.out;
        EXPECT_NE(judged.out.find(card + "refused: c:\\p.rom is " + with_commas(padded.size()) +
                                  " bytes: an image for another card: its PCI data names " + ids),
                  std::string::npos)
            << judged.out;
    }
    // Debian's VGA BIOSes sum to 0 in themselves: some are always padded.
    EXPECT_GT(padded_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, RealRoms, ::testing::Values(Program::built_in, Program::dos),
                         [](const auto& info) {
                             return std::string(info.param == Program::dos ? "dos" : "built_in");
                         });

}  // namespace
}  // namespace vv::test
