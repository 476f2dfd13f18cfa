// A backup's result is told only once the file and its name are on the
// medium: the file committed before it is closed, the folder (DOS: its
// buffers) written out after the rename, both before the result line. Each
// program runs in-process on the emulated PC, whose record of these calls
// and the program's output make one sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "app/verovave.h"
#include "host/frontend.h"
#include "sim/dos_pc/dos_pc.h"
#include "sim/machine.h"
#include "sim/sim_platform.h"
#include "support/files.h"
#include "support/machine_file.h"
#include "support/rom_image.h"
#include "support/temp_dir.h"

namespace vv::test {
namespace {

// Standard output and the machine's sync record, one list in order.
class Events final : public host::Frontend {
public:
    uint16_t read_key(const Screen&, KeyWait) override { throw std::runtime_error("key wait"); }
    void present(const Screen&) override {}
    void write_stdout(const char* bytes, size_t size) override {
        list.push_back("out " + std::string(bytes, size));
    }
    void write_stderr(const char* bytes, size_t size) override {
        list.push_back("err " + std::string(bytes, size));
    }
    void flash_busy(bool) override {}

    // Where the first event that begins with `prefix` stands; list.size() for none.
    size_t find(const std::string& prefix) const {
        return static_cast<size_t>(
            std::find_if(list.begin(), list.end(),
                         [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }) -
            list.begin());
    }
    std::vector<std::string> list;
};

struct DurableCase {
    const char* name;
    bool dos;
    const char* dos_version;  // "" for the machine's default
    std::vector<std::string> syncs;  // what must come before "Pass!", in this order
};

class DurableBackup : public ::testing::TestWithParam<DurableCase> {};

TEST_P(DurableBackup, FileAndFolderOnTheMediumBeforeTheResultLine) {
    const DurableCase& c = GetParam();
    TempDir dir("vv-durable");
    std::filesystem::create_directories(dir / "floppy-a");
    auto rom = make_rom(32768, 0x40);
    rom.resize(131072, 0xFF);
    write_bytes(dir / "card0.rom", rom);
    MachineFile m = standard_machine({MachineCard{"W29C"}});
    m.dos_version = c.dos_version;
    m.write(dir / "machine.json");
    auto machine = sim::Machine::load((dir / "machine.json").string());
    Events events;
    machine->watch_syncs([&](const std::string& what) { events.list.push_back("sync " + what); });

    const std::vector<std::string> args = {"/v", "/b", "a:\\old.bin"};
    int code = -1;
    if (c.dos) {
        sim::DosPc pc(*machine, events, sim::dospc::load_com(VV_DOS_COM, args));
        code = pc.run();
    } else {
        sim::SimPlatform platform(*machine, events);
        vv::Run run(platform);
        std::vector<const char*> argv = {"VEROVAVE"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        code = VEROVAVE_main(run, static_cast<int16_t>(argv.size()), argv.data());
    }
    ASSERT_EQ(code, 0);
    // DOS stores the name it creates in capitals.
    ASSERT_EQ(read_bytes(dir / (c.dos ? "floppy-a/OLD.BIN" : "floppy-a/old.bin")),
              std::vector<uint8_t>(rom.begin(), rom.begin() + 32768));

    std::vector<std::string> syncs;
    const size_t pass = events.find("out Pass!");
    ASSERT_LT(pass, events.list.size());
    for (size_t k = 0; k < pass; ++k)
        if (events.list[k].rfind("sync ", 0) == 0) syncs.push_back(events.list[k].substr(5));
    EXPECT_EQ(syncs, c.syncs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DurableBackup,
    ::testing::Values(DurableCase{"built_in", false, "", {"commit", "sync folder"}},
                      DurableCase{"dos", true, "", {"commit", "disk reset"}},
                      DurableCase{"dos_3_30", true, "3.30", {"commit", "disk reset"}},
                      // No commit before 3.30: the close writes the file.
                      DurableCase{"dos_3_20", true, "3.20", {"disk reset"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
