// A DOS device's name (NUL, CON, LPT1.BIN, ...) is never taken for a file:
// DOS would send a backup to the device, so that it reports success and
// keeps nothing, or read an image from it. The program refuses such a name
// before it opens or writes anything, built in and under --dos alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/machine_file.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct DeviceCase {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    const char* reason;  // on standard error, or in the screens of a menu run
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceName : public SimFixture, public ::testing::WithParamInterface<std::tuple<DeviceCase, bool>> {
protected:
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            names.insert(std::filesystem::relative(e.path(), dir).string());
        return names;
    }
};

TEST_P(DeviceName, RefusedBeforeAnythingIsOpened) {
    const auto& [c, dos] = GetParam();
    std::filesystem::create_directories(dir / "floppy-a");
    auto old = make_rom(32768, 0x40, true, true, 7);
    old.resize(131072, 0xFF);
    write_file("card0.rom", old);
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 64));
    write_machine(standard_machine({MachineCard{"W29C"}}));
    const std::set<std::string> before = files();

    const SimResult r = run(c.args, {.keys = c.keys, .screen_log = true, .dos = dos ? VV_DOS_COM : ""});

    const std::string told = c.keys.empty() ? r.err : r.screen_log;
    EXPECT_NE(told.find(c.reason), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.code, c.keys.empty() ? 3 : 0) << r.out << r.err;
    if (c.keys.empty()) {
        EXPECT_NE(r.out.find("Fail: Error opening file!"), std::string::npos) << r.out;
    }
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(read_file("card0.rom") == old);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceName,
    ::testing::Combine(
        ::testing::Values(
            DeviceCase{"backup_to_nul", {"/v", "/b", "NUL"}, "", "NUL names the DOS device NUL, not a file"},
            DeviceCase{"backup_to_lpt1_with_an_extension", {"/v", "/b", "c:\\lpt1.bin"}, "",
                       "c:\\lpt1.bin names the DOS device LPT1, not a file"},
            DeviceCase{"backup_to_a_device_in_a_folder", {"/v", "/b", "a:\\roms\\Aux.old"}, "",
                       "a:\\roms\\Aux.old names the DOS device AUX, not a file"},
            DeviceCase{"image_from_con", {"/v", "/f", "CON"}, "", "CON names the DOS device CON, not a file"},
            DeviceCase{"backup_to_prn_then_update", {"/v", "/b", "prn", "/f", "a:\\kvx66.bin"}, "",
                       "prn names the DOS device PRN, not a file"},
            DeviceCase{"compare_with_com1", {"/v", "/c", "a:\\com1.bin"}, "",
                       "a:\\com1.bin names the DOS device COM1, not a file"},
            DeviceCase{"examine_con", {"/i", "con:"}, "", "con: names the DOS device CON, not a file"},
            DeviceCase{"menu_backup_to_nul", {}, "1nul<Enter><Esc><Enter>3", "not a file: nothing opened."},
            DeviceCase{"menu_update_from_con", {}, "2a:\\con.bin<Enter><Esc><Enter>3",
                       "not a file: nothing opened."}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_dos" : "_built_in");
    });

}  // namespace
}  // namespace vv::test
