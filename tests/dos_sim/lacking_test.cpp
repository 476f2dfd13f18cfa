// What the emulated PC does not provide ends the run with the emulator's
// own exit code and one line naming the interrupt and function or the port.
#include <gtest/gtest.h>

#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct LackingCase {
    const char* name;
    const char* letter;  // LACKING.COM's choice
    const char* message;
};

class Lacking : public SimFixture, public ::testing::WithParamInterface<LackingCase> {};

// No card; C: the machine's folder.
const MachineFile kNoCard{.cards = {}, .drives = {{'C', {.dir = "."}}}};

TEST_P(Lacking, EndsWith98NamingIt) {
    const LackingCase& c = GetParam();
    write_machine(kNoCard);
    const auto r = run({c.letter}, {.dos = VV_LACKING_COM});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err, std::string("verovave-sim: ") + c.message + " is not provided by the emulated PC\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Lacking,
    ::testing::Values(
        LackingCase{"dos_set_date", "d", "int 21h AH=2Bh AL=00h"},
        LackingCase{"video_mode", "v", "int 10h AH=00h AL=03h"},
        LackingCase{"key_check", "k", "int 16h AH=01h AL=00h"},
        LackingCase{"pci_byte", "p", "int 1Ah AH=B1h AL=08h"},
        LackingCase{"clock_vector", "c", "int 08h AH=00h AL=00h"},
        LackingCase{"port_in", "i", "a 1-byte input from port 0061h"},
        LackingCase{"word_out", "w", "a 2-byte output to port D014h"},
        LackingCase{"reset", "r", "keyboard controller command FEh"},
        LackingCase{"two_sectors", "s", "int 13h AH=02h AL=02h"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lacking, AProvidedCallRunsOnToTheProgramsExitCode) {
    write_machine(kNoCard);
    const auto r = run({"x"}, {.dos = VV_LACKING_COM});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.err, "");
}

TEST_F(Lacking, AMissingProgramIsAHarnessError) {
    write_machine(kNoCard);
    const auto r = run({}, {.dos = (dir / "NOTHERE.COM").string()});
    EXPECT_EQ(r.code, 98);
    EXPECT_NE(r.err.find("cannot read the DOS program"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vv::test
