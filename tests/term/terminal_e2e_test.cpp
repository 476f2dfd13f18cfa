// The interactive program in a real terminal (tmux): what the user sees,
// the keys the user presses, and the terminal it leaves behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/help_text.h"
#include "support/machine_file.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "term/grid.h"
#include "term/tmux_session.h"
#include "term/trace_tap.h"

#ifndef VV_SIM_BINARY
#error "VV_SIM_BINARY must name the verovave-sim executable"
#endif

namespace vv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// BIOS colour number -> terminal (ANSI) colour number.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One run of verovave-sim in a tmux window, on the default machine of a
// fresh state directory.
class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::tmux_available()) GTEST_SKIP() << "tmux is not installed";
        // The headless run creates the default machine and shows what the
        // main screen holds, cell by cell.
        std::string out;
        ASSERT_EQ(run_program({VV_SIM_BINARY, "--keys", "3", "--screen-log", "menu.log"}, env(), dir_, &out),
                  0)
            << out;
        main_screen_ = parse_screen_dump(slurp(dir_ / "menu.log"));
    }

    // The session ends before its folder goes.
    void TearDown() override { session_.reset(); }

    std::vector<std::string> env() const {
        return {"XDG_STATE_HOME=" + (dir_ / "state").string(), "LANG=C.UTF-8"};
    }
    fs::path machine_dir() const { return dir_ / "state" / "verovave-sim"; }

    // Starts the program through a shell that notes the terminal's modes
    // before and after it, and its exit code. The shell survives Ctrl-C and
    // Ctrl-Z (they reach the whole foreground group) so that it can.
    void start(int cols, int rows, const std::vector<std::string>& args = {},
               const std::string& sim_options = "", const std::string& term = "") {
        std::string line = (term.empty() ? "" : "TERM=" + term + " ") + shell_quote(VV_SIM_BINARY) + " " +
                           sim_options + " --";
        for (const std::string& a : args) line += " " + shell_quote(a);
        std::ofstream(dir_ / "run.sh") << "trap : INT QUIT TSTP\n"
                                          "stty -g > modes.before\n"
                                          "echo VV-BEFORE\n"
                                       << line << "\n"
                                       << "echo $? > rc.tmp && mv rc.tmp rc\n"
                                          "stty -g > modes.after\n"
                                          "echo VV-AFTER\n"
                                          "exec sleep 600\n";
        session_ = std::make_unique<TmuxSession>(cols, rows, "exec sh ./run.sh", env(), dir_);
    }

    bool wait_for(const std::string& text) const { return session_->wait_for_text(text); }
    // Text that the screen may have wrapped over lines.
    bool wait_for_words(const std::string& text) const {
        return session_->wait_until([&](const std::string& s) {
            std::string flat;
            for (char c : s) {
                const char d = c == '\n' ? ' ' : c;
                if (d != ' ' || (!flat.empty() && flat.back() != ' ')) flat += d;
            }
            return flat.find(text) != std::string::npos;
        });
    }
    bool wait_gone(const std::string& text) const {
        return session_->wait_until([&](const std::string& s) { return s.find(text) == std::string::npos; });
    }

    int exit_code() const {
        if (!eventually([&] { return fs::exists(dir_ / "rc"); })) return -1;
        return std::stoi(slurp(dir_ / "rc"));
    }

    // The program, not the shell that runs it (nor the shell's last sleep).
    pid_t program_pid() const {
        const pid_t shell = session_->pane_pid();
        pid_t child = 0;
        eventually([&] {
            std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                             "/children");
            return static_cast<bool>(in >> child);
        });
        return child;
    }

    // Back on the normal screen with the shell's text, cursor shown, no
    // keypad or mouse modes, and the same stty settings as before.
    void expect_terminal_as_found() const {
        ASSERT_TRUE(wait_for("VV-AFTER")) << session_->capture();
        EXPECT_EQ(session_->query("#{alternate_on}"), "0");
        EXPECT_EQ(session_->query("#{cursor_flag}"), "1");
        EXPECT_EQ(session_->query("#{keypad_flag}#{keypad_cursor_flag}#{insert_flag}#{mouse_any_flag}"),
                  "0000");
        EXPECT_EQ(session_->query("#{wrap_flag}#{origin_flag}"), "10");
        EXPECT_NE(session_->capture_all().find("VV-BEFORE"), std::string::npos)
            << "the shell's screen is gone";
        const std::string before = slurp(dir_ / "modes.before");
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(slurp(dir_ / "modes.after"), before);
    }

    // Mismatches between the terminal and the cell screen, at most a few. A
    // terminal of eight colours shows bright text as bold. A larger terminal
    // shows the screen in its middle.
    std::string differences(const CellScreen& want, bool eight_colours = false) const {
        const Grid grid = parse_capture(session_->capture(true));
        std::ostringstream diff;
        int found = 0;
        const int rows = static_cast<int>(grid.size());
        const int top = std::max(0, (rows - 25) / 2);
        const int left = grid.empty() ? 0 : std::max(0, (static_cast<int>(grid[0].size()) - 80) / 2);
        for (int r = 0; r < rows && found < 5; ++r) {
            for (int c = 0; c < static_cast<int>(grid[r].size()) && found < 5; ++c) {
                const GridCell& got = grid[r][c];
                std::string text = " ";
                int fg = got.fg, bg = 0;  // around the screen: black blanks
                bool bold = false;
                if (r >= top && r < top + 25 && c >= left && c < left + 80) {
                    text = want.text[r - top][c - left];
                    const int attr = want.attrs[r - top][c - left];
                    fg = kAnsi[eight_colours ? attr & 7 : attr & 15];
                    bold = eight_colours && (attr & 8) != 0;
                    bg = kAnsi[(attr >> 4) & 7];
                } else {
                    bold = got.bold;
                }
                if (got.text != text || got.fg != fg || got.bg != bg || got.bold != bold) {
                    diff << "row " << r + 1 << " col " << c + 1 << ": got '" << got.text << "' "
                         << got.fg << "/" << got.bg << (got.bold ? " bold" : "") << ", want '" << text
                         << "' " << fg << "/" << bg << (bold ? " bold" : "") << "\n";
                    ++found;
                }
            }
        }
        if (rows < 25) diff << "only " << rows << " rows\n";
        return diff.str();
    }

    std::vector<uint8_t> file_bytes(const fs::path& p) const {
        const std::string s = slurp(p);
        return {s.begin(), s.end()};
    }

    // The card's flash begins with the whole image from the diskette.
    void expect_card_holds_update() const {
        const std::vector<uint8_t> image = file_bytes(machine_dir() / "floppy-a" / "KVX66.BIN");
        const std::vector<uint8_t> flash = file_bytes(machine_dir() / "card0.rom");
        ASSERT_FALSE(image.empty());
        ASSERT_GE(flash.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()))
            << "the card does not hold the update";
    }

    TempDir temp_{"vv-term"};
    const fs::path dir_ = temp_.path();
    CellScreen main_screen_;
    std::unique_ptr<TmuxSession> session_;
};

struct Window {
    int cols, rows;
    const char* term;  // terminal type the program sees
    bool eight_colours;
};

class MainScreen : public TerminalRun, public ::testing::WithParamInterface<Window> {};

TEST_P(MainScreen, ShowsTheCellScreenWithItsColoursAndCursor) {
    const Window& w = GetParam();
    start(w.cols, w.rows, {}, "", w.term);
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    std::string diff;
    EXPECT_TRUE(eventually([&] { return (diff = differences(main_screen_, w.eight_colours)).empty(); },
                           seconds(10)))
        << diff;
    EXPECT_EQ(session_->query("#{cursor_x},#{cursor_y}"),
              std::to_string(main_screen_.cursor_col - 1 + (w.cols - 80) / 2) + "," +
                  std::to_string(main_screen_.cursor_row - 1 + (w.rows - 25) / 2));
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

INSTANTIATE_TEST_SUITE_P(Windows, MainScreen,
                         ::testing::Values(Window{80, 25, "tmux-256color", false},
                                           Window{120, 40, "tmux-256color", false},
                                           Window{80, 25, "screen", true}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             std::string name = std::to_string(i.param.cols) + "x" +
                                                std::to_string(i.param.rows) + "_" + i.param.term;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST_F(TerminalRun, BackupThroughTheKeyboard) {
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    session_->type("1");
    ASSERT_TRUE(wait_for("Please Input Backup_Name (ESC:CANCEL)")) << session_->capture();
    session_->type("c:\\backup.bin");
    ASSERT_TRUE(wait_for("c:\\backup.bin")) << "typed name not echoed\n" << session_->capture();
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_for(" Backup Success ")) << session_->capture();
    EXPECT_TRUE(wait_for("# c:\\backup.bin"));
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(" Backup Success "));
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();

    // Two blocks saved: what the card held.
    const std::vector<uint8_t> saved = file_bytes(dir_ / "BACKUP.BIN").empty()
                                           ? file_bytes(dir_ / "backup.bin")
                                           : file_bytes(dir_ / "BACKUP.BIN");
    const std::vector<uint8_t> flash = file_bytes(machine_dir() / "card0.rom");
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), flash.begin()));
}

TEST_F(TerminalRun, UpdateThroughTheKeyboard) {
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    session_->type("2");
    ASSERT_TRUE(wait_for("Please Input Update_Name (ESC:CANCEL)")) << session_->capture();
    session_->type("a:\\kvx66.bin");
    ASSERT_TRUE(wait_for("a:\\kvx66.bin"));
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_for(" Update Success ")) << session_->capture();
    EXPECT_TRUE(wait_for("Power On the Computer !!"));
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(" Update Success "));
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
    expect_card_holds_update();
}

// One run per card: a batch run started while this one waits in its menu
// finds the card in use, says whose, and sends it nothing; this run then
// updates the card as if it had been alone.
TEST_F(TerminalRun, ABatchRunFindsTheCardInUseWhileTheMenuWaits) {
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    std::string out;
    EXPECT_EQ(run_program({VV_SIM_BINARY, "--trace", "second.trace", "--", "/f", "a:\\kvx66.bin", "/v"},
                          env(), dir_, &out),
              1);
    EXPECT_EQ(out, "Fail: Talvero Quarn 66 card 1 (PCI 00:08.0) is in use by process " +
                       std::to_string(program_pid()) + "!\n");
    const std::string trace = slurp(dir_ / "second.trace");
    EXPECT_EQ(trace, "find 1C7E 4B34 0 -> F000 0040\n");

    session_->type("2");
    ASSERT_TRUE(wait_for("Please Input Update_Name (ESC:CANCEL)")) << session_->capture();
    session_->type("a:\\kvx66.bin");
    ASSERT_TRUE(wait_for("a:\\kvx66.bin"));
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_for(" Update Success ")) << session_->capture();
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(" Update Success "));
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_card_holds_update();
}

TEST_F(TerminalRun, EscAtTheFileNamePromptGoesBackToTheMenu) {
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    for (const char* choice : {"1", "2"}) {
        session_->type(choice);
        ASSERT_TRUE(wait_for("(ESC:CANCEL)")) << session_->capture();
        session_->send_keys({"Escape"});
        ASSERT_TRUE(wait_gone("(ESC:CANCEL)")) << "ESC not taken at once\n" << session_->capture();
        // The prompt's box goes before the menu is drawn again.
        EXPECT_TRUE(wait_for("Please Select:")) << session_->capture();
        const std::string screen = session_->capture();
        EXPECT_EQ(screen.find("Warnning"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Fail"), std::string::npos) << screen;
    }
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// An arrow key is two characters to the menu: 0, then its scan code (0x48,
// 'H' for Up), each a select error; the second shows as the echoed 'H'.
TEST_F(TerminalRun, ArrowKeyGivesTheSelectErrorPair) {
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    const auto echoed = [&] {
        const Grid g = parse_capture(session_->capture(true));
        return g.size() >= 22 && g[21].size() >= 68 ? g[21][67].text : std::string("?");
    };
    session_->send_keys({"Up"});
    ASSERT_TRUE(wait_for(" Select Error !! ")) << session_->capture();
    // The box's text can show before the cell under it is drawn.
    EXPECT_TRUE(eventually([&] { return echoed() == " "; })) << session_->capture();
    session_->send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return echoed() == "H"; })) << session_->capture();
    EXPECT_NE(session_->capture().find(" Select Error !! "), std::string::npos);
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(" Select Error !! ")) << session_->capture();
    EXPECT_TRUE(eventually([&] { return echoed() == " "; })) << session_->capture();
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// Ctrl-C while the chip is being programmed: the program is frozen right
// after the chip erase (its trace is read no further, then SIGSTOP), Ctrl-C
// is pressed and seen queued for it, and it goes on. The update must end
// whole, and the program end at its next step, before the result dialog.
TEST_F(TerminalRun, CtrlCDuringAnUpdateLetsItFinishThenEnds) {
    TraceTap trace(dir_ / "trace.fifo", "00555510");  // last cycle of the chip erase
    start(80, 25, {}, "--trace trace.fifo --screen final.screen");
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    session_->type("2");
    ASSERT_TRUE(wait_for("Please Input Update_Name (ESC:CANCEL)"));
    session_->type("a:\\kvx66.bin");
    session_->send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return trace.at_marker(); })) << session_->capture();

    const pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return proc_status(pid, "State").rfind("T", 0) == 0; }));
    session_->send_keys({"C-c"});
    ASSERT_TRUE(eventually([&] { return signal_pending(pid, SIGINT); })) << "Ctrl-C never reached it";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    trace.go_on();

    EXPECT_EQ(exit_code(), 128 + SIGINT);
    EXPECT_TRUE(eventually([&] { return trace.finished(); }));
    expect_terminal_as_found();
    expect_card_holds_update();
    // Below the shell's text, once the terminal is back: what the card holds.
    EXPECT_TRUE(wait_for_words("Interrupt: the last update, from a:\\kvx66.bin, completed: the card "
                               "holds the new image"))
        << session_->capture();
    // It stopped on the wait box with every mark of a two-block update (five
    // on this chip), before drawing the result.
    const CellScreen last = parse_screen_dump(slurp(dir_ / "final.screen"));
    int marks = 0;
    bool dialog = false;
    for (const auto& row : last.text) {
        std::string line;
        for (const std::string& ch : row) {
            line += ch;
            if (ch == "\u2588") ++marks;
        }
        if (line.find("Update Success") != std::string::npos) dialog = true;
    }
    EXPECT_EQ(marks, 5);
    EXPECT_FALSE(dialog);
}

// Every way out leaves the terminal as it was: the menu's exit, the signals
// that end the program from the keyboard or from elsewhere, and a crash.
struct WayOut {
    const char* name;
    const char* key;  // tmux key name, or nullptr
    int signal;       // sent with kill() when no key
    int exit_code;    // -1: any failure (a crash ends as the platform decides)
};

class WaysOut : public TerminalRun, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, LeaveTheTerminalAsFound) {
    const WayOut& w = GetParam();
    start(80, 25);
    ASSERT_TRUE(wait_for("Please Select:"));
    if (w.key != nullptr) {
        session_->send_keys({w.key});
    } else {
        const pid_t pid = program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, w.signal), 0);
    }
    if (w.exit_code >= 0) {
        EXPECT_EQ(exit_code(), w.exit_code);
    } else {
        EXPECT_GT(exit_code(), 0);
    }
    expect_terminal_as_found();
}

INSTANTIATE_TEST_SUITE_P(Table, WaysOut,
                         ::testing::Values(WayOut{"menu_3", "3", 0, 0},
                                           WayOut{"ctrl_c", "C-c", 0, 128 + SIGINT},
                                           WayOut{"ctrl_backslash", "C-\\", 0, 128 + SIGQUIT},
                                           WayOut{"sigterm", nullptr, SIGTERM, 128 + SIGTERM},
                                           WayOut{"sighup", nullptr, SIGHUP, 128 + SIGHUP},
                                           WayOut{"crash", nullptr, SIGSEGV, -1}),
                         [](const ::testing::TestParamInfo<WayOut>& i) { return i.param.name; });

// Ctrl-Z stops the program as a shell with job control expects: the
// terminal back as the shell had it, and on `fg` the screen again, the
// program going on where it was.
TEST_F(TerminalRun, CtrlZSuspendsAndFgRedraws) {
    session_ = std::make_unique<TmuxSession>(80, 25, "PS1='$ ' exec bash --norc --noprofile -i", env(),
                                             dir_);
    session_->type(shell_quote(VV_SIM_BINARY));
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    session_->send_keys({"C-z"});
    ASSERT_TRUE(wait_for("Stopped")) << session_->capture();
    EXPECT_EQ(session_->query("#{alternate_on}"), "0");
    EXPECT_EQ(session_->query("#{cursor_flag}"), "1");
    session_->type("fg");
    session_->send_keys({"Enter"});
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    std::string diff;
    EXPECT_TRUE(eventually([&] { return (diff = differences(main_screen_)).empty(); }, seconds(10)))
        << diff;
    session_->type("3");
    ASSERT_TRUE(eventually([&] { return session_->query("#{alternate_on}") == "0"; }));
    session_->type("echo VV-RC=$?");  // fg's status: the program's
    session_->send_keys({"Enter"});
    EXPECT_TRUE(wait_for("VV-RC=0")) << session_->capture();
}

// The emulator's own prompt resolves what the key script's events resolve
// headless: a backup to A: with no diskette, the diskette put in at the
// "insert" prompt, after its help. The program never sees the prompt's keys.
TEST_F(TerminalRun, EmulatorPromptPutsADisketteIn) {
    fs::create_directories(dir_ / "floppy");
    MachineFile m = standard_machine({MachineCard{"W29C"}}, "none");
    m.drives['A'].dir = "floppy";
    m.write(dir_ / "none.json");
    for (const int rows : {25, 30}) {  // over row 25, and below the screen
        fs::remove(dir_ / "floppy" / "b.bin");
        fs::remove(dir_ / "rc");
        start(80, rows, {}, "--machine none.json");
        ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
        session_->type("1a:\\b.bin");
        session_->send_keys({"Enter"});
        ASSERT_TRUE(wait_for("Insert a floppy disk")) << session_->capture();
        session_->send_keys({"C-]"});
        ASSERT_TRUE(wait_for("emulator>    -- help lists the commands; Ctrl-] goes back"))
            << session_->capture();
        // The whole answer on the 80 columns: the row ends where the text does.
        session_->type("help");
        session_->send_keys({"Enter"});
        const std::string help =
            "emulator>    -- disk A|B ready|none|write-protected|changed [NAME]|error N";
        ASSERT_TRUE(wait_for(help)) << session_->capture();
        const std::string shown = session_->capture();
        const size_t at = shown.find(help);
        std::string row = shown.substr(at, shown.find('\n', at) - at);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, help);
        session_->type("disk A ready");
        session_->send_keys({"Enter"});
        ASSERT_TRUE(wait_for("emulator>    -- drive A: ready")) << session_->capture();
        const std::string with_prompt = session_->capture();
        EXPECT_NE(with_prompt.find("Insert a floppy disk"), std::string::npos);
        session_->send_keys({"C-]"});
        ASSERT_TRUE(wait_gone("emulator>")) << session_->capture();
        session_->type("y");
        ASSERT_TRUE(wait_for("Backup Success")) << session_->capture();
        EXPECT_TRUE(fs::exists(dir_ / "floppy" / "b.bin"));
        session_->send_keys({"Enter"});
        session_->type("3");
        EXPECT_EQ(exit_code(), 0);
        session_.reset();
    }
}

TEST_F(TerminalRun, SmallWindowAsksForMoreRoomUntilEnlarged) {
    start(70, 20);
    ASSERT_TRUE(wait_for_words("at least 80 columns and 25 rows; this one has 70 columns and 20 rows"))
        << session_->capture();
    // Nothing is chosen blind: the menu's exit key does nothing yet.
    session_->type("3");
    session_->resize(80, 25);
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    std::string diff;
    EXPECT_TRUE(eventually([&] { return (diff = differences(main_screen_)).empty(); }, seconds(10)))
        << diff;
    EXPECT_FALSE(fs::exists(dir_ / "rc"));
    // Smaller again, then back.
    session_->resize(79, 25);
    ASSERT_TRUE(wait_for_words("this one has 79 columns and 25 rows")) << session_->capture();
    session_->resize(90, 30);
    ASSERT_TRUE(wait_for("Please Select:")) << session_->capture();
    session_->type("3");
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// Before the screen is first cleared the program writes plain text, which
// a terminal shows in order as ordinary output.
struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // expected screen lines, from column 1
    int exit_code;
};

class StreamOutput : public TerminalRun, public ::testing::WithParamInterface<StreamCase> {};

std::vector<std::string> help_then_after() {
    std::vector<std::string> lines = test::kHelpLines;
    lines.push_back("VV-AFTER");
    return lines;
}

TEST_P(StreamOutput, IsOrdinaryTerminalText) {
    const StreamCase& c = GetParam();
    start(80, 25, c.args);
    EXPECT_EQ(exit_code(), c.exit_code);
    expect_terminal_as_found();
    std::vector<std::string> lines;
    std::stringstream ss(session_->capture_all());
    std::string line;
    while (std::getline(ss, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    const auto first = std::find(lines.begin(), lines.end(), "VV-BEFORE");
    ASSERT_NE(first, lines.end());
    for (size_t k = 0; k < c.lines.size(); ++k) {
        ASSERT_LT(first + 1 + static_cast<long>(k), lines.end());
        EXPECT_EQ(*(first + 1 + static_cast<long>(k)), c.lines[k]) << "line " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamOutput,
    ::testing::Values(
        StreamCase{"batch_verbose",
                   {"/f", "a:\\kvx66.bin", "/v"},
                   {"Updating card 1 of 1..Pass!", "", "VV-AFTER"},
                   0},
        StreamCase{"help",
                   {"/?"},
                   help_then_after(),
                   0}),
    [](const ::testing::TestParamInfo<StreamCase>& i) { return i.param.name; });

}  // namespace
}  // namespace vv::test
