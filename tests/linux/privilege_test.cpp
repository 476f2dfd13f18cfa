// Privileges and kernel policy: the one line that names what is missing.
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <cerrno>
#include <vector>

#include "linux/error.h"
#include "linux/linux_support.h"
#include "linux/ports.h"
#include "linux/privilege.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// Checks that a refused hardware access surfaces as a PlatformError whose text names the cause,
// and that port ranges are granted no wider and no more often than asked. message_of turns a call
// into its error text, with "" meaning that nothing was thrown; other exception types pass through
// and fail the test. The privilege tests look at real process capabilities, dropping them in a
// child where needed, while the port tests replace ioperm and iopl with recorders whose static
// state SetUp resets.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& e) {
        return e.what();
    }
    return "";
}

TEST(Lockdown, ModeInBrackets) {
    test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"[none] integrity confidentiality\n", "none"},
        {"none [integrity] confidentiality\n", "integrity"},
        {"none integrity [confidentiality]\n", "confidentiality"},
        {"", "none"},
    };
    for (const auto& [text, mode] : cases) {
        test::write_text(dir / "lockdown", text);
        EXPECT_EQ(lockdown_mode(dir / "lockdown"), mode) << text;
    }
    // A kernel that offers no lockdown file counts as one with lockdown off, so a missing path is
    // not an error.
    EXPECT_EQ(lockdown_mode(dir / "absent"), "none");
}

TEST(Privilege, MissingCapabilityIsOneLineSayingWhatToDo) {
    // The lambda's string comes back as child.text, which is why "skip" can signal that the drop
    // failed; GTEST_SKIP has to run in the parent.
    const test::ChildResult child = test::run_in_child([]() -> std::string {
        if (!test::drop_capabilities({CAP_SYS_RAWIO})) return "skip";
        return message_of([] { require_hardware_access("/nonexistent"); }) + "\n" +
               message_of([] { Ports(kernel_port_calls(), "/nonexistent").grant(0xEB, 1); });
    });
    if (child.text == "skip") GTEST_SKIP() << "cannot drop CAP_SYS_RAWIO here";
    const std::string expected =
        "no permission to reach the card's ports, PCI configuration and memory (missing "
        "CAP_SYS_RAWIO): run verovave as root, e.g. sudo verovave";
    // The up-front check and a port grant made without it must give the same text, word for word.
    EXPECT_EQ(child.text, expected + "\n" + expected);
}

TEST(Privilege, LockdownIsNamedWhenTheCapabilitiesAreThere) {
    if (!has_capability(CAP_SYS_RAWIO) || !has_capability(CAP_SYS_ADMIN))
        GTEST_SKIP() << "needs root";
    test::TempDir dir;
    test::write_text(dir / "lockdown", "none integrity [confidentiality]\n");
    const std::string m = message_of([&] { require_hardware_access(dir / "lockdown"); });
    EXPECT_NE(m.find("kernel lockdown (confidentiality)"), std::string::npos) << m;
    // Rewriting the same path must turn the refusal into silence, so the mode has to be read at
    // each call and not remembered.
    test::write_text(dir / "lockdown", "[none] integrity confidentiality\n");
    EXPECT_EQ(message_of([&] { require_hardware_access(dir / "lockdown"); }), "");
}

// Port grants through recorders of ioperm and iopl.
struct Grants {
    // The recorders are handed over as bare function addresses with no object behind them, so what
    // they log and answer must be static.
    static std::vector<std::string> calls;
    static int ioperm_errno;  // 0: ioperm grants
    static bool iopl_works;
    static int ioperm(unsigned long from, unsigned long num, int on) {
        calls.push_back("ioperm " + std::to_string(from) + " " + std::to_string(num) + " " +
                        std::to_string(on));
        errno = ioperm_errno;
        return ioperm_errno == 0 ? 0 : -1;
    }
    static int iopl(int level) {
        calls.push_back("iopl " + std::to_string(level));
        errno = EPERM;
        return iopl_works ? 0 : -1;
    }
};
std::vector<std::string> Grants::calls;
int Grants::ioperm_errno = 0;
bool Grants::iopl_works = false;

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Grants::calls.clear();
        Grants::ioperm_errno = 0;
        Grants::iopl_works = false;
    }
    // The lockdown path does not exist and so reads as "none", which keeps this machine's own
    // lockdown state out of the messages.
    Ports ports() { return Ports(PortCalls{&Grants::ioperm, &Grants::iopl}, "/nonexistent"); }
};

TEST_F(PortsTest, EachRangeIsGrantedOnceExactly) {
    Ports p = ports();
    p.grant(0xEB, 1);
    p.grant(0xD010, 1);
    p.grant(0xD014, 4);
    p.grant(0xD014, 4);
    // 0xD015-0xD016 lies inside 0xD014-0xD017, so it needs no kernel call; six grants leave three
    // calls.
    p.grant(0xD015, 2);
    p.grant(0xEB, 1);
    EXPECT_EQ(Grants::calls,
              (std::vector<std::string>{"ioperm 235 1 1", "ioperm 53264 1 1", "ioperm 53268 4 1"}));
    EXPECT_TRUE(p.granted(0xD014, 4));
    // 0xD013 lies just below the range, and one port outside is enough for a "no"; 0xD018 is one
    // past the end.
    EXPECT_FALSE(p.granted(0xD013, 2));
    EXPECT_FALSE(p.granted(0xD018, 1));
}

TEST_F(PortsTest, IoplOnlyWhenIopermFails) {
    Grants::ioperm_errno = EINVAL;
    Grants::iopl_works = true;
    Ports p = ports();
    p.grant(0xD014, 4);
    // After iopl 3 a further grant makes no kernel call, yet it must still be recorded for
    // granted() to accept it.
    p.grant(0xEB, 1);
    EXPECT_EQ(Grants::calls, (std::vector<std::string>{"ioperm 53268 4 1", "iopl 3"}));
    EXPECT_TRUE(p.granted(0xEB, 1));
    // iopl opened every port, but only the granted ones are the program's.
    EXPECT_FALSE(p.granted(0x80, 1));
    // The exception must come from the bookkeeping in Ports: the recorders opened nothing.
    EXPECT_THROW(p.out8(0x80, 0), PlatformError);
}

TEST_F(PortsTest, RefusalNamesTheKernelCause) {
    if (!has_capability(CAP_SYS_RAWIO) || !has_capability(CAP_SYS_ADMIN))
        GTEST_SKIP() << "without the capabilities the privilege line comes first";
    Grants::ioperm_errno = ENOSYS;
    std::string m = message_of([&] { ports().grant(0xEB, 1); });
    EXPECT_NE(m.find("CONFIG_X86_IOPL_IOPERM"), std::string::npos) << m;

    Grants::ioperm_errno = EIO;
    // The range is printed with its last port included: 0xD014 + 4 - 1 = 0xD017.
    m = message_of([&] { ports().grant(0xD014, 4); });
    EXPECT_NE(m.find("0xD014-0xD017"), std::string::npos) << m;
}

}  // namespace
}  // namespace vv::lnx
