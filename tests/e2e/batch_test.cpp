// Batch mode through verovave-sim: output, exit codes, every card's flash,
// and updates cut off by a power failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

using Cards = std::vector<MachineCard>;

std::vector<uint8_t> programmed(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> f(131072, 0xFF);
    std::copy(image.begin(), image.begin() + static_cast<long>(image.size() / 16384 * 16384), f.begin());
    return f;
}

class Batch : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        image = make_rom(32768, 0x40);
        write_file("floppy-a/KVX66.BIN", image);
    }
    std::vector<uint8_t> image;
};

TEST_F(Batch, SecondOfThreeCardsFailsAndTheThirdIsNotTouched) {
    // The second card decodes only 16 KB: the 32 KB image is too big for it.
    write_machine(standard_machine({{"W29C", 64}, {"W29C", 16}, {"W29C", 64}}));
    const auto r = run({"/f", "a:\\kvx66.bin", "/v"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, "Updating card 1 of 3..Pass!\n\nUpdating card 2 of 3..Fail: Invalid file!\n");
    EXPECT_EQ(read_file("card0.rom"), programmed(image));
    EXPECT_FALSE(exists("card1.rom") && read_file("card1.rom") != std::vector<uint8_t>(131072, 0xFF));
    EXPECT_FALSE(exists("card2.rom") && read_file("card2.rom") != std::vector<uint8_t>(131072, 0xFF));
}

TEST_F(Batch, TwoCardsBothPassInPciOrder) {
    const uint16_t io_base[] = {0xC000, 0xE020};
    write_machine(standard_machine({{.io_base = io_base[0]}, {.io_base = io_base[1]}}));
    const auto r = run({"/v", "/f", "a:\\kvx66.bin"}, {.trace = true});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Updating card 1 of 2..Pass!\n\nUpdating card 2 of 2..Pass!\n\n");
    EXPECT_EQ(read_file("card0.rom"), programmed(image));
    EXPECT_EQ(read_file("card1.rom"), programmed(image));
    // Each card's cycles go to its own command port, I/O base + 0x14, the
    // first card's (index 0) before the second's.
    std::vector<std::string> ports;
    for (const auto& l : r.trace)
        if (l.compare(0, 6, "out32 ") == 0 && (ports.empty() || ports.back() != l.substr(6, 4)))
            ports.push_back(l.substr(6, 4));
    const auto command_port = [&](int card) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", io_base[card] + 0x14);
        return std::string(text);
    };
    // Identification of the last card found, then card 0 and card 1.
    EXPECT_EQ(ports, (std::vector<std::string>{command_port(1), command_port(0), command_port(1)}));
}

TEST_F(Batch, QuietWithoutVerbose) {
    write_machine(standard_machine({{"AT49F", 64}}));
    const auto r = run({"/f", "a:\\kvx66.bin"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file("card0.rom"), programmed(image));
    // Nothing drawn: the screen is as the machine started.
    EXPECT_EQ(cells(r, 1, 1, 80), std::string(80, ' '));
}

TEST_F(Batch, EveryCardIsProgrammedWithItsOwnChipFamily) {
    write_machine(standard_machine({{"MX29F", 64}, {"AT49F", 64}, {"W29C", 64}}));
    const auto r = run({"/f", "a:\\kvx66.bin", "/v"});
    EXPECT_EQ(r.code, 0) << r.out;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(read_file("card" + std::to_string(k) + ".rom"), programmed(image)) << k;
}

TEST_F(Batch, AnUnknownChipOnAnEarlierCardFailsBeforeAnythingIsErased) {
    const auto old = make_rom(131072, 0, true, true, 9);
    write_file("card0.rom", old);
    // The last card (identified at start) is known; the first is of
    // another make.
    write_machine(standard_machine({{foreign_chip(1, 2), 64}, {"W29C", 64}}));
    const auto r = run({"/f", "a:\\kvx66.bin", "/v"});
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.out, "Updating card 1 of 2..Fail: Lowlevel hardware error!\n");
    EXPECT_EQ(read_file("card0.rom"), old);
}

struct ExitCase {
    const char* name;
    Json disk_a;
    std::vector<std::string> args;
    int code;
    const char* line;
};

class BatchExits : public Batch, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(BatchExits, ResultLineAndCode) {
    const ExitCase& c = GetParam();
    write_machine(standard_machine({{"W29C", 64}}, c.disk_a));
    write_file("BAD.BIN", make_rom(16384, 0x20, true, false));
    auto args = c.args;
    args.push_back("/v");
    const auto r = run(args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, std::string("Updating card 1 of 1..") + c.line);
    EXPECT_EQ(cells(r, 5, 1, 80), std::string(80, ' '));  // no box, no prompt
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchExits,
    ::testing::Values(
        ExitCase{"no_diskette", "none", {"/f", "a:\\kvx66.bin"}, 7, "Fail: Invalid disk!\n"},
        ExitCase{"disk_error", {{"error", 16}}, {"/f", "a:\\kvx66.bin"}, 5, "Fail: Disk error!\n"},
        ExitCase{"missing_file", "ready", {"/f", "nothere.bin"}, 3, "Fail: Error opening file!\n"},
        ExitCase{"empty_name", "ready", {"/f"}, 3, "Fail: Error opening file!\n"},
        ExitCase{"invalid_file", "ready", {"/f", "bad.bin"}, 4, "Fail: Invalid file!\n"},
        ExitCase{"overlong_name", "ready", {"/f", std::string(39, 'x') + "X"}, 3,
                 "Fail: Error opening file!\n"},
        ExitCase{"write_protected_is_read", "write-protected", {"/f", "a:\\kvx66.bin"}, 0, "Pass!\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Batch, BothModelsRefusedWithTheirMessage) {
    write_machine(standard_machine({{"W29C", 64, 0x4B34}, {"W29C", 64, 0x4B36}}));
    const auto r = run({"/f", "a:\\kvx66.bin"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "K4 & K6 : could not be compossible");
}

TEST_F(Batch, TheHeaderKilobyteIsProgrammedLast) {
    write_machine(standard_machine({{"W29C", 64}}));
    const auto r = run({"/f", "a:\\kvx66.bin"}, {.trace = true});
    ASSERT_EQ(r.code, 0);
    // Page loads: the three command cycles, then 128 data cycles.
    const auto values = out32_values(r.trace);
    std::vector<uint32_t> data_addresses;
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k] == 0x5555A0)
            for (size_t d = k + 1; d <= k + 128 && d < values.size(); ++d)
                data_addresses.push_back(values[d] >> 8);
    // First the page holding the old signature, made invalid before the erase.
    ASSERT_EQ(data_addresses.size(), 128u + 32768u + 1024u);
    for (size_t k = 0; k < 128; ++k) ASSERT_EQ(data_addresses[k], k);
    for (size_t k = 0; k < 32768; ++k) ASSERT_EQ(data_addresses[128 + k], k);
    // Within the header kilobyte the page holding the signature comes last.
    for (size_t k = 0; k < 896; ++k) ASSERT_EQ(data_addresses[128 + 32768 + k], 128 + k);
    for (size_t k = 0; k < 128; ++k) ASSERT_EQ(data_addresses[128 + 32768 + 896 + k], k);
}

// W29C page loads that a paused program left with 64 bytes, counted over
// the run: load 1 removes the old signature, loads 2 to 129 are block 0, so
// load 20 is its page at 0x900. Each read back wrong goes again, up to
// three tries in all, as the next loads (130, 131) after the block's check.
struct PauseCase {
    const char* name;
    std::vector<int> loads;
    int code;
    int sends;  // page loads of the page at 0x900
};

class BatchPagePause : public Batch, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(BatchPagePause, APageReadBackWrongGoesAgain) {
    const PauseCase& c = GetParam();
    write_machine(standard_machine({{.chip = "W29C", .faults = {{"load_timeout_pages", c.loads}}}}));
    const auto r = run({"/f", "a:\\kvx66.bin"}, {.trace = true});
    EXPECT_EQ(r.code, c.code);
    const auto values = out32_values(r.trace);
    int sends = 0;
    for (size_t k = 0; k + 1 < values.size(); ++k)
        sends += values[k] == 0x5555A0 && values[k + 1] >> 8 == 0x900 ? 1 : 0;
    EXPECT_EQ(sends, c.sends);
    if (c.code == 0) {
        EXPECT_EQ(read_file("card0.rom"), programmed(image));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchPagePause,
                         ::testing::Values(PauseCase{"once", {20}, 0, 2},
                                           PauseCase{"every_try", {20, 130, 131}, 6, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nobody waits at a batch run: no usable card ends it at once, silently, or
// with one line under "/v", with or without a key script.
struct UnattendedCase {
    const char* name;
    Cards cards;
    bool verbose;
    bool no_keys;
    const char* out;
    bool pci_bios = true;
    bool no_port_output = false;
};

class BatchUnattended : public Batch, public ::testing::WithParamInterface<UnattendedCase> {};

TEST_P(BatchUnattended, EndsWithoutWaitingForAKey) {
    const UnattendedCase& c = GetParam();
    const auto old = make_rom(131072, 0, true, true, 9);
    write_file("card0.rom", old);
    MachineFile machine = standard_machine(c.cards);
    machine.pci_bios = c.pci_bios;
    write_machine(machine);
    std::vector<std::string> args{"/f", "a:\\kvx66.bin"};
    if (c.verbose) args.push_back("/v");
    const auto r = run(args, {.trace = true, .no_keys = c.no_keys});
    EXPECT_EQ(r.code, 1) << r.err;
    if (c.no_port_output) {
        for (const auto& line : r.trace) EXPECT_NE(line.substr(0, 3), "out") << line;
    }
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(cells(r, 12, 1, 80), std::string(80, ' '));  // no box drawn
    if (!c.cards.empty()) {
        EXPECT_EQ(read_file("card0.rom"), old);
    }
}

const Cards kUnknownChip{{foreign_chip(1, 2), 64}};

INSTANTIATE_TEST_SUITE_P(
    Table, BatchUnattended,
    ::testing::Values(
        UnattendedCase{"unknown_chip_verbose", kUnknownChip, true, false,
                       "Fail: The Flash Memory type is unknown!\n"},
        UnattendedCase{"unknown_chip_verbose_no_terminal", kUnknownChip, true, true,
                       "Fail: The Flash Memory type is unknown!\n"},
        UnattendedCase{"unknown_chip_quiet_no_terminal", kUnknownChip, false, true, ""},
        UnattendedCase{"no_card_verbose", {}, true, false, "Fail: Talvero Quarn 66 is not found!\n"},
        UnattendedCase{"no_card_quiet_no_terminal", {}, false, true, ""},
        // Not "no card": without a PCI BIOS nothing could be looked for.
        UnattendedCase{"no_pci_bios_verbose", {{"W29C", 64}}, true, false,
                       "Fail: This PC has no PCI BIOS!\n", false},
        // A card the firmware gave no I/O space: no port is written at all.
        UnattendedCase{"io_base_unassigned_verbose", {{.io_base = 0x0000}}, true, false,
                       "Fail: Talvero Quarn 66 has no I/O ports!\n", true, true},
        UnattendedCase{"io_base_all_ones_quiet", {{.io_base = 0xFFFE}}, false, true, "", true,
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// A power cut anywhere before the header kilobyte leaves no valid
// signature, and a new update of the same card then succeeds.
TEST_F(Batch, InterruptedUpdatesLeaveNoSignatureAndCanBeRedone) {
    write_file("card0.rom", make_rom(131072, 0x40, true, true, 5));  // an older valid ROM
    write_machine(standard_machine({{"W29C", 64}}));
    const auto full = run({"/f", "a:\\kvx66.bin"}, {.trace = true});
    ASSERT_EQ(full.code, 0);
    const auto values = out32_values(full.trace);
    const size_t total = values.size();
    const size_t header = 8 * (3 + 128);
    // The erase command is the first 0x10 sent to the unlock address.
    size_t erase = 0;
    while (erase < total && values[erase] != 0x555510) ++erase;
    ASSERT_LT(erase, total);
    const size_t cuts[] = {erase + 1, erase + 2, erase + 100, total / 2, total - header - 1,
                           total - header};
    for (size_t cut : cuts) {
        write_file("card0.rom", make_rom(131072, 0x40, true, true, 5));
        MachineFile cut_off = standard_machine({{"W29C", 64}});
        cut_off.faults = power_cut_after(cut);
        write_machine(cut_off);
        const auto r = run({"/f", "a:\\kvx66.bin"});
        EXPECT_EQ(r.code, 97) << cut;
        const auto flash = read_file("card0.rom");
        ASSERT_EQ(flash.size(), 131072u);
        EXPECT_FALSE(flash[0] == 0x55 && flash[1] == 0xAA) << "cut after " << cut << " of " << total;

        write_machine(standard_machine({{"W29C", 64}}));
        EXPECT_EQ(run({"/f", "a:\\kvx66.bin"}).code, 0) << cut;
        EXPECT_EQ(read_file("card0.rom"), programmed(image)) << cut;
    }
}

}  // namespace
}  // namespace vv::test
