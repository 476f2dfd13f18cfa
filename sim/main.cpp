// verovave-sim: the program on an emulated PC.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/verovave.h"
#include "host/signal_end.h"
#include "sim/dos_pc/dos_pc.h"
#include "sim/headless.h"
#include "sim/machine.h"
#include "sim/prompt.h"
#include "sim/report.h"
#include "sim/screendump.h"
#include "sim/sim_platform.h"
#include "term/terminal.h"

namespace {

// The help text in kOptions states these three numbers, so a change here needs one there too.
constexpr int kExitHarness = 98;
constexpr int kExitKeysOut = 99;
constexpr int kExitPowerCut = 97;

// parse_options fills it. An empty string means that the option was not given, and main tests for
// that. Of the options that take a value, only --keys also sets a flag, because an empty script is
// still a run without a screen.
struct Options {
    std::string machine;
    bool headless = false;
    std::string keys;
    std::string screen;
    std::string screen_log;
    std::string trace;
    bool stats = false;
    bool help = false;  // the emulator's own usage, and nothing run
    std::string dos;  // a DOS program to run instead of the built-in one
    std::vector<std::string> program_args;
};

// The synopsis, also shown after a bad option.
const char* const kSynopsis =
    "usage: verovave-sim [--machine FILE] [--keys SCRIPT] [--screen FILE]\n"
    "                    [--screen-log FILE] [--trace FILE] [--stats] [--dos FILE]\n"
    "                    [--] [PROGRAM ARGS...]\n";

const char* const kOptions =
    "VEROVAVE on an emulated PC. The emulator's options come first; what follows\n"
    "them, or follows --, is the program's: verovave-sim -- --help shows its help.\n"
    "  --machine FILE     the machine file (JSON); without it the default machine\n"
    "                     in $XDG_STATE_HOME/verovave-sim/, made on first use\n"
    "  --keys SCRIPT      run without a screen, keys from SCRIPT (@PATH: a file):\n"
    "                     keys as typed, <Enter>, <Esc>, <F1>, <disk A ready> ...\n"
    "  --screen FILE      the final screen, written at exit\n"
    "  --screen-log FILE  the screen at every key wait\n"
    "  --trace FILE       every hardware access, one per line\n"
    "  --stats            access counts and modelled time: a JSON line on stderr\n"
    "  --dos FILE         run the DOS program FILE (such as VEROVAVE.COM) instead\n"
    "                     of the built-in program\n"
    "  --help             this text\n"
    "Exit status: the program's own; 97 after a modelled power cut, 98 when the\n"
    "emulator cannot start, 99 when the key script ran out. man verovave-sim\n";

// Reads the emulator's options up to the first argument that is not one, then hands the rest to
// the program. False means that *error is set and *o may be half filled. Example: --stats --
// --help sets stats and leaves --help as the one program argument.
bool parse_options(int argc, char** argv, Options* o, std::string* error) {
    int k = 1;
    for (; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--") {
            ++k;
            break;
        }
        // Returns at once, so a bad option after --help is not looked at.
        if (a == "--help") {
            o->help = true;
            return true;
        }
        // The program's own: it answers it as it answers "/?".
        if (a == "--version") break;
        // k stays on this argument, so the loop at the end copies it too. A lone - or an empty
        // argument also counts as the program's.
        if (a.compare(0, 2, "--") != 0) break;
        // Takes the next argument whatever it looks like and moves k onto it: --keys --stats makes
        // --stats the script.
        auto value = [&](std::string* out) {
            if (k + 1 >= argc) {
                *error = "option " + a + " needs a value";
                return false;
            }
            *out = argv[++k];
            return true;
        };
        if (a == "--machine") {
            if (!value(&o->machine)) return false;
        } else if (a == "--keys") {
            if (!value(&o->keys)) return false;
            o->headless = true;
        } else if (a == "--screen") {
            if (!value(&o->screen)) return false;
        } else if (a == "--screen-log") {
            if (!value(&o->screen_log)) return false;
        } else if (a == "--trace") {
            if (!value(&o->trace)) return false;
        } else if (a == "--stats") {
            o->stats = true;
        } else if (a == "--dos") {
            if (!value(&o->dos)) return false;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    for (; k < argc; ++k) o->program_args.emplace_back(argv[k]);
    return true;
}

// A value that begins with @ names a file; anything else is the script itself. So a script whose
// first character is @ has to come from a file, whose content is taken as it stands.
bool read_script(const std::string& keys, std::string* script, std::string* error) {
    if (keys.empty() || keys[0] != '@') {
        *script = keys;
        return true;
    }
    // Binary mode leaves the file's line ends as they are for the parser.
    std::ifstream in(keys.substr(1), std::ios::binary);
    if (!in) {
        *error = "cannot read key script " + keys.substr(1);
        return false;
    }
    std::stringstream ss;
    // An empty file inserts nothing and sets the fail bit of ss, but str() still gives an empty
    // script.
    ss << in.rdbuf();
    *script = ss.str();
    return true;
}

// Null has two meanings: with an empty path nothing was asked for and *error is untouched,
// otherwise the open failed and *error says so. The callers test the path first to tell them
// apart. An existing file is emptied.
std::FILE* open_output(const std::string& path, std::string* error) {
    if (path.empty()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) *error = "cannot write " + path;
    return f;
}

}  // namespace

// Does whatever may refuse to start before a front end exists, then runs the program, gives the
// terminal back, and only then reports, saves the flash chips and writes the dumps.
int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!parse_options(argc, argv, &opt, &error)) {
        vv::sim::report(error);
        std::cerr << kSynopsis << "verovave-sim --help lists the options.\n";
        return kExitHarness;
    }
    if (opt.help) {
        std::cout << kSynopsis << kOptions;
        // The flush brings out a failed write while the exit status can still tell of it.
        return std::cout.flush() ? 0 : kExitHarness;
    }

    std::unique_ptr<vv::sim::Machine> machine;
    std::vector<vv::sim::ScriptItem> script;
    std::FILE* screen_log = nullptr;
    std::FILE* trace = nullptr;
    std::optional<vv::sim::dospc::ComProgram> dos_program;
    // An error in this block ends with status 98 while the terminal is still untouched, so its
    // message is not lost under a screen.
    try {
        if (!opt.dos.empty()) dos_program = vv::sim::dospc::load_com(opt.dos, opt.program_args);
        machine = opt.machine.empty() ? vv::sim::Machine::load_default()
                                      : vv::sim::Machine::load(opt.machine);
        if (opt.headless) {
            std::string text;
            // Helpers that return an error text are turned into the exception here, so one handler
            // reports them all.
            if (!read_script(opt.keys, &text, &error)) throw vv::sim::MachineError(error);
            auto parsed = vv::sim::parse_key_script(text, &error);
            if (!parsed) throw vv::sim::MachineError(error);
            script = std::move(*parsed);
        }
        // Opened before the run, so that a path that cannot be written stops the start and not a
        // session already under way.
        if (!opt.screen_log.empty() && !(screen_log = open_output(opt.screen_log, &error)))
            throw vv::sim::MachineError(error);
        if (!opt.trace.empty() && !(trace = open_output(opt.trace, &error)))
            throw vv::sim::MachineError(error);
    } catch (const vv::sim::MachineError& e) {
        vv::sim::report(e.message);
        return kExitHarness;
    } catch (const std::exception& e) {
        vv::sim::report(e.what());
        return kExitHarness;
    }
    // trace is null without --trace.
    machine->set_trace(trace);

    // Declared before frontend, so it is destroyed after the terminal that was given its address.
    vv::sim::MachinePrompt prompt(*machine);
    std::unique_ptr<vv::host::Frontend> frontend;
    // A second, non-owning pointer for key_waits(), which is not asked for through Frontend. It
    // dangles once frontend is reset.
    vv::sim::Headless* headless = nullptr;
    if (opt.headless) {
        auto h = std::make_unique<vv::sim::Headless>(*machine, std::move(script), screen_log);
        headless = h.get();
        frontend = std::move(h);
    } else {
        frontend = vv::term::open_terminal(&prompt);
    }

    // Built like a C argv, with the program name at index 0. The pointers lead into
    // opt.program_args, which must not change while the program runs.
    std::vector<const char*> args;
    args.push_back("VEROVAVE");
    for (const std::string& a : opt.program_args) args.push_back(a.c_str());

    vv::sim::SimPlatform platform(*machine, *frontend);
    // Made for a DOS program too, since the handlers below end this run in either case.
    auto run = std::make_unique<vv::Run>(platform);
    std::unique_ptr<vv::sim::DosPc> dos;
    int code;
    int ended_by = 0;  // the signal that ended the program, if one did
    std::string failure;
    bool keys_ran_out = false;
    try {
        if (dos_program) {
            dos = std::make_unique<vv::sim::DosPc>(*machine, *frontend, *dos_program);
            code = dos->run();
        } else {
            // Keeps the low byte, as a process exit status does: a return of -1 becomes 255.
            code = static_cast<unsigned char>(
                vv::VEROVAVE_main(*run, static_cast<int16_t>(args.size()), args.data()));
        }
    } catch (const vv::sim::KeysExhausted&) {
        code = kExitKeysOut;
        keys_ran_out = true;
    } catch (const vv::sim::PowerCut&) {
        // A machine without power takes no closing steps, so end_run is not called here.
        code = kExitPowerCut;
    } catch (const vv::host::Interrupted& sig) {
        // Ended while the front end under the run still exists, so this has to come before
        // frontend.reset().
        vv::host::end_run(*run, 0);
        ended_by = sig.signal;
        // The shell's convention for a death by signal: SIGINT, which is 2, gives 130.
        code = 128 + sig.signal;
    } catch (const std::exception& e) {
        // The front end could not serve (no terminal, an unusable one).
        vv::host::end_run(*run, 0);
        failure = e.what();
        code = kExitHarness;
    }
    // Read now, because headless points into the front end that is released below.
    const int key_waits = headless != nullptr ? headless->key_waits() : 0;
    // Said, as a run that stops without a word looks like a hung or failed program.
    if (keys_ran_out)
        failure = "the key script ran out: the program waited for a key (key wait " +
                  std::to_string(key_waits) + ")";
    // platform still refers to the front end, so nothing after this may draw or wait for keys
    // through the run.
    frontend.reset();  // gives the terminal back before anything is written
    if (!failure.empty()) vv::sim::report(failure);
    // The DOS program keeps its own record, which the emulator cannot read.
    if (ended_by != 0 && !dos && !run->scripted())
        vv::sim::report(std::string(strsignal(ended_by)) + ": " + vv::host::last_flash_note(*run));

    // A chip whose contents are lost is a failed run, whatever the program said.
    for (const std::string& lost : machine->save_flash()) {
        vv::sim::report(lost);
        // Clearing ended_by matters as much as the code: otherwise the signal branch at the end
        // would return first and hide status 98.
        code = kExitHarness;
        ended_by = 0;
    }
    if (!opt.screen.empty()) {
        std::FILE* f = std::fopen(opt.screen.c_str(), "wb");
        if (f != nullptr) {
            // One past the last key wait, so the final screen has a number of its own: after 3
            // waits it is screen 4. Without a key script it is 1.
            const int n = key_waits + 1;
            const std::string dump =
                vv::sim::screen_dump(dos ? dos->screen() : run->con.screen(), n, "final");
            std::fwrite(dump.data(), 1, dump.size(), f);
            std::fclose(f);
        }
    }
    if (opt.stats) std::cerr << machine->stats_json() << "\n";
    // Closed after save_flash and stats_json, the last uses of the machine in the run; it was
    // given the trace pointer and must not write to it from here on.
    if (screen_log != nullptr) std::fclose(screen_log);
    if (trace != nullptr) std::fclose(trace);
    if (ended_by != 0) return vv::host::end_by_signal(ended_by);
    return code;
}
