// VEROVAVE.COM on the emulated PC does what the built-in program does: each
// scenario runs twice from the same files, built in and under --dos, and
// the two runs must leave the same exit code, standard output, error
// output, bus trace, screens at every key wait, final screen and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/trace_files.h"

namespace vv::test {
namespace {

// Scenarios whose chip waits make millions of status reads (an erase of a
// byte-programming chip, a stuck or slow chip): tens of millions of trace
// lines per run. A sanitized build leaves them to the test command's
// build without sanitizers.
enum class Weight : uint8_t { light, heavy };

struct Scenario {
    const char* name;
    std::vector<MachineCard> cards;
    std::vector<std::string> args;
    std::string keys;
    int code;  // what both runs must end with
    Json disk_a = "ready";
    Json faults{};
    uint32_t image_size = 32768;  // KVX66.BIN on A:
    Weight weight = Weight::light;
    bool bios_dirties_esp = false;  // a BIOS that leaves the high word of ESP set
    bool pci_bios = true;
    bool spin_up = false;  // drive A:'s first access times out
    const char* a20 = "";   // "port92": the keyboard controller does not gate A20
    // Under --dos: A20 held on by port 92h, NMI masked and a write-only
    // CMOS index at start, the big segment limits lost now and then.
    bool unforgiving_board = false;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

MachineFile machine_of(const Scenario& s) {
    MachineFile m = standard_machine(s.cards, s.disk_a);
    m.faults = s.faults;
    m.bios_dirties_esp = s.bios_dirties_esp;
    m.pci_bios = s.pci_bios;
    m.drives['A'].spin_up = s.spin_up;
    m.a20 = s.a20;
    if (s.unforgiving_board) {
        m.a20_at_start = "port92";
        m.nmi_at_start = "off";
        m.cmos_index_readable = false;
        m.limit_losses = {2, 50, 51, 700, 5000};
    }
    return m;
}

struct Outcome {
    SimResult result;
    // By the name as DOS matches it, in capitals: DOS stores a name it
    // creates so, the built-in program as typed.
    std::map<std::string, std::vector<uint8_t>> files;
    std::filesystem::path trace;
};

std::string in_capitals(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

class SameRun : public SimFixture, public ::testing::WithParamInterface<Scenario> {
protected:
    // The scenario from fresh files; `dos` empty for the built-in program.
    Outcome play(const Scenario& s, const std::string& dos) {
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        std::filesystem::create_directories(dir / "floppy-a");
        for (size_t k = 0; k < s.cards.size(); ++k) {
            auto old = make_rom(32768, 0x40, true, true, static_cast<uint8_t>(7 + k));
            old.resize(131072, 0xFF);
            write_file("card" + std::to_string(k) + ".rom", old);
        }
        write_file("floppy-a/KVX66.BIN",
                   make_rom(s.image_size, static_cast<uint8_t>(s.image_size / 512)));
        write_machine(machine_of(s));
        Outcome o;
        o.trace = traces_.path() / (dos.empty() ? "built-in.trace" : "dos.trace");
        o.result = run(s.args, {.keys = s.keys, .trace_to = o.trace, .screen_log = true, .dos = dos});
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file()) {
                const std::string name = std::filesystem::relative(e.path(), dir).string();
                o.files[in_capitals(name)] = read_file(name);
            }
        return o;
    }

private:
    TempDir traces_{"vv-traces"};  // beside the machine's folder, which play() empties
};

// The DOS program reads every key through INT 16h: its key waits carry no
// kind of their own.
std::string without_kinds(std::string log) {
    const std::string from = " getche cursor=";
    for (size_t at = 0; (at = log.find(from, at)) != std::string::npos;)
        log.replace(at, from.size(), " bios_keybrd cursor=");
    return log;
}

TEST_P(SameRun, BuiltInAndDosProgramAgree) {
    const Scenario& s = GetParam();
    if (kSanitized && s.weight == Weight::heavy)
        GTEST_SKIP() << "millions of chip status reads: run in a build without sanitizers";
    const Outcome built_in = play(s, "");
    const Outcome dos = play(s, VV_DOS_COM);
    const SimResult& a = built_in.result;
    const SimResult& b = dos.result;
    EXPECT_EQ(a.code, s.code) << a.err;
    EXPECT_EQ(b.code, a.code) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(first_trace_difference(built_in.trace, dos.trace), "");
    EXPECT_EQ(without_kinds(b.screen_log), without_kinds(a.screen_log));
    EXPECT_EQ(b.screen_header, a.screen_header);
    EXPECT_EQ(b.screen, a.screen);
    EXPECT_EQ(b.attrs, a.attrs);
    for (const auto& [name, bytes] : built_in.files) {
        const auto it = dos.files.find(name);
        ASSERT_NE(it, dos.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
    EXPECT_EQ(dos.files.size(), built_in.files.size());
}

const MachineCard kW29C{"W29C"};
const MachineCard kMX29F{"MX29F"};
const MachineCard kAT49F{"AT49F"};
const MachineCard kSST39SF{"SST39SF010A"};
const MachineCard kAM29F{"AM29F010"};
const MachineCard kAT29C{"AT29C010A"};
const std::vector<std::string> kBatch = {"/v", "/f", "a:\\kvx66.bin"};
const std::string kBackup = "1a:\\old.bin<Enter><Enter>3";
const std::string kUpdate = "2a:\\kvx66.bin<Enter><Enter>3";
const std::string kBackupThenUpdate = "1a:\\old.bin<Enter><Enter>2a:\\kvx66.bin<Enter><Enter>3";

MachineCard prefetchable(MachineCard c) {
    c.window_prefetchable = true;
    return c;
}

MachineCard with_faults(MachineCard c, const Json& faults) {
    c.faults = faults;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameRun,
    ::testing::Values(
        // The longest first, so that the others run beside it. Its poll
        // bound is twice the others': the DOS program keeps it too.
        Scenario{"stuck_am29f010", {with_faults(kAM29F, {{"stuck_busy", true}})}, kBatch, "", 6,
                 "ready", {}, 32768, Weight::heavy},
        Scenario{"help", {kW29C}, {"/?"}, "", 0},
        Scenario{"menu_exit", {kW29C}, {}, "3", 0},
        Scenario{"keys_run_out", {kW29C}, {}, "", 99},
        Scenario{"backup_w29c", {kW29C}, {}, kBackup, 0},
        Scenario{"backup_mx29f", {kMX29F}, {}, kBackup, 0},
        Scenario{"backup_at49f", {kAT49F}, {}, kBackup, 0},
        Scenario{"update_w29c", {kW29C}, {}, kUpdate, 0},
        // What real PCs do that the program must survive: a window BAR with
        // its prefetchable flag, a BIOS that returns ESP's high word set.
        Scenario{"prefetchable_window", {prefetchable(kW29C)}, {}, kBackupThenUpdate, 0},
        Scenario{.name = "bios_dirties_esp",
                 .cards = {kW29C},
                 .args = {},
                 .keys = kBackupThenUpdate,
                 .code = 0,
                 .bios_dirties_esp = true},
        Scenario{.name = "a20_through_port92",
                 .cards = {kW29C},
                 .args = {},
                 .keys = kBackupThenUpdate,
                 .code = 0,
                 .a20 = "port92"},
        Scenario{.name = "unforgiving_board",
                 .cards = {kW29C},
                 .args = {},
                 .keys = kBackupThenUpdate,
                 .code = 0,
                 .unforgiving_board = true},
        Scenario{.name = "diskette_spin_up",
                 .cards = {kW29C},
                 .args = {},
                 .keys = kBackupThenUpdate,
                 .code = 0,
                 .spin_up = true},
        Scenario{.name = "diskette_spin_up_batch",
                 .cards = {kW29C},
                 .args = kBatch,
                 .keys = "",
                 .code = 0,
                 .spin_up = true},
        Scenario{.name = "no_pci_bios",
                 .cards = {kW29C},
                 .args = {},
                 .keys = "<Esc>",
                 .code = 1,
                 .pci_bios = false},
        Scenario{.name = "no_pci_bios_batch",
                 .cards = {kW29C},
                 .args = kBatch,
                 .keys = "",
                 .code = 1,
                 .pci_bios = false},
        Scenario{"update_mx29f", {kMX29F}, {}, kUpdate, 0, "ready", {}, 32768, Weight::heavy},
        Scenario{"update_at49f", {kAT49F}, {}, kUpdate, 0, "ready", {}, 32768, Weight::heavy},
        Scenario{"update_missing_file", {kW29C}, {}, "2c:\\nothere.bin<Enter><Enter>3", 0},
        Scenario{"write_protected_prompt", {kW29C}, {}, "1a:\\b.bin<Enter>y<disk A ready>Y<Enter>3", 0,
                 "write-protected"},
        Scenario{"insert_prompt_answered_no", {kW29C}, {}, "1a:\\b.bin<Enter>n<Enter>3", 0, "none"},
        // Another diskette put in at a prompt: DOS must see the swap too.
        Scenario{"diskette_swapped_at_insert_prompt", {kW29C}, {},
                 "<disk A none>1a:\\b.bin<Enter>y<disk A changed blank>Y<Enter>3", 0},
        Scenario{"diskette_swapped_at_write_protect_prompt", {kW29C}, {},
                 "1a:\\b.bin<Enter>y<disk A changed blank>Y<Enter>3", 0, "write-protected"},
        Scenario{"second_of_three_cards", {kAT49F, kW29C, kMX29F}, {}, "2" + kUpdate, 0},
        Scenario{"batch_two_cards", {kW29C, kW29C}, kBatch, "", 0},
        Scenario{"batch_mixed_families", {kMX29F, kAT49F, kW29C}, kBatch, "", 0, "ready", {},
                 32768, Weight::heavy},
        Scenario{"batch_quiet", {kW29C}, {"/f", "a:\\kvx66.bin"}, "", 0},
        Scenario{"batch_too_big_for_a_card", {kW29C, MachineCard{"W29C", 16}, kW29C}, kBatch, "", 4},
        Scenario{"five_blocks_on_128_kb", {MachineCard{"W29C", 128}}, kBatch, "", 0, "ready", {}, 81920},
        // The whole chip held in one DOS memory block, above the program's 64 KB.
        Scenario{"eight_blocks_on_128_kb", {MachineCard{"W29C", 128}}, kBatch, "", 0, "ready", {}, 131072},
        Scenario{"batch_no_diskette", {kW29C}, kBatch, "", 7, "none"},
        Scenario{"power_cut_at_erase", {kW29C}, kBatch, "", 97, "ready", power_cut_after(20)},
        Scenario{"power_cut_in_a_page", {kW29C}, kBatch, "", 97, "ready", power_cut_after(700)},
        Scenario{"power_cut_late", {kW29C}, kBatch, "", 97, "ready", power_cut_after(30000)},
        Scenario{"power_cut_in_a_byte_chip", {kAT49F}, kBatch, "", 97, "ready", power_cut_after(60000),
                 32768, Weight::heavy},
        Scenario{"stuck_busy", {with_faults(kAT49F, {{"stuck_busy", true}})}, kBatch, "", 6,
                 "ready", {}, 32768, Weight::heavy},
        Scenario{"slow_w29c", {with_faults(kW29C, {{"slow", true}})}, kBatch, "", 0, "ready", {},
                 16384},
        Scenario{"slow_mx29f", {with_faults(kMX29F, {{"slow", true}})}, kBatch, "", 0, "ready",
                 {}, 32768, Weight::heavy},
        Scenario{"no_card", {}, {}, "<Esc>", 1},
        Scenario{"no_card_batch", {}, kBatch, "", 1},
        Scenario{"unknown_chip", {MachineCard{foreign_chip(1, 2)}}, {}, "<Esc>", 1},
        Scenario{"both_models", {kW29C, MachineCard{"W29C", 64, 0x4B36}}, {}, "", 1},
        Scenario{"argument_with_a_blank", {kW29C}, {"/f", "a:\\no such.bin", "/v"}, "", 3},
        // The scripting switches, bus cycle for bus cycle.
        Scenario{"list_cards", {kW29C, kAT49F, MachineCard{foreign_chip(1, 2)}}, {"/l"}, "", 0},
        Scenario{"examine_image", {kW29C, MachineCard{"W29C", 16}}, {"/i", "a:\\kvx66.bin"}, "", 4},
        Scenario{"backup_then_update", {kW29C, kW29C},
                 {"/v", "/b", "a:\\old#.bin", "/f", "a:\\kvx66.bin"}, "", 0},
        Scenario{"backup_over_its_image", {kW29C, kW29C},
                 {"/v", "/b", "A:\\K#.BIN", "/f", "a:k2.bin"}, "", 3},
        Scenario{"compare_differs", {kW29C}, {"/v", "/c", "a:\\kvx66.bin"}, "", 8},
        // The parts still sold for the socket: each backed up, updated,
        // compared and cut off in its work, as the card's own.
        Scenario{"backup_sst39sf010a", {kSST39SF}, {}, kBackup, 0},
        Scenario{"backup_am29f010", {kAM29F}, {}, kBackup, 0},
        Scenario{"backup_at29c010a", {kAT29C}, {}, kBackup, 0},
        Scenario{"update_sst39sf010a", {kSST39SF}, {}, kUpdate, 0},
        Scenario{"update_am29f010", {kAM29F}, {}, kUpdate, 0, "ready", {}, 32768, Weight::heavy},
        Scenario{"update_at29c010a", {kAT29C}, {}, kUpdate, 0},
        Scenario{"compare_sst39sf010a", {kSST39SF}, {"/v", "/c", "a:\\kvx66.bin"}, "", 8},
        Scenario{"compare_am29f010", {kAM29F}, {"/v", "/c", "a:\\kvx66.bin"}, "", 8},
        Scenario{"compare_at29c010a", {kAT29C}, {"/v", "/c", "a:\\kvx66.bin"}, "", 8},
        Scenario{"power_cut_sst39sf010a", {kSST39SF}, kBatch, "", 97, "ready", power_cut_after(60000)},
        Scenario{"power_cut_am29f010_at_erase", {kAM29F}, kBatch, "", 97, "ready", power_cut_after(40)},
        Scenario{"power_cut_at29c010a", {kAT29C}, kBatch, "", 97, "ready", power_cut_after(700)},

        // A device's name refused before anything is opened, with its reason.
        Scenario{"backup_to_a_device", {kW29C}, {"/v", "/b", "c:\\lpt1.bin"}, "", 3},
        Scenario{"image_from_a_device", {kW29C}, {"/v", "/f", "CON"}, "", 3},
        Scenario{"menu_backup_to_a_device", {kW29C}, {}, "1nul<Enter><Esc><Enter>3", 0},
        Scenario{"version", {kW29C}, {"--version"}, "", 0},
        Scenario{"cards_put_back_as_found",
                 {MachineCard{.rom_base = 0xFEC00001}, MachineCard{.rom_base = 0xFED00000}}, {},
                 "2" + kBackup, 0},
        Scenario{"window_read_fails_list",
                 {with_faults(kW29C, {{"config_read_fails", {"0x26"}}})}, {"/l"}, "", 6},
        Scenario{"rom_base_read_fails_box",
                 {kW29C, with_faults(kW29C, {{"config_read_fails", {"0x32"}}})}, {}, "<Esc>", 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
