#include "app/args.h"

#include "app/switches.h"
#include "app/texts.h"
#include "seam/mem.h"

namespace vv {
namespace {

void write_help(Console& con) {
    // Each line starts at column 1: the line feeds leave as CR LF.
    for (const Switch& s : kSwitches)
        if (s.help != nullptr) con.cprintf("%s", s.help);
}

void take_name(Options& options, const char* arg) {
    const size_t len = str_len(arg);
    if (len < static_cast<size_t>(kNameSize)) {
        mem_copy(options.Param_Name, arg, len + 1);
        options.Param_Name_Overlong = nullptr;
    } else {
        options.Param_Name[0] = '\0';
        options.Param_Name_Overlong = arg;
    }
}

const Switch* switch_for(const char* arg) {
    for (const Switch& s : kSwitches)
        if (str_cmp(arg, s.text) == 0) return &s;
    return nullptr;
}

// False when the switch ends the scan (its text has been written).
bool take(Run& run, const Switch& s, const char* name) {
    Options& o = run.options;
    switch (s.action) {
        case SwitchAction::verbose: o.Verbose_Mode = kFlagOn; break;
        case SwitchAction::flash_name:
            take_name(o, name);
            o.Param_Mode = kFlagOn;
            break;
        case SwitchAction::list: o.List_Mode = kFlagOn; break;
        case SwitchAction::examine: o.Examine_Param = name; break;
        case SwitchAction::compare: o.Compare_Param = name; break;
        case SwitchAction::backup: o.Backup_Param = name; break;
        case SwitchAction::help: write_help(run.con); return false;
        case SwitchAction::version: run.con.cprintf("%s", text::version); return false;
    }
    return true;
}

}  // namespace

bool scan_arguments(Run& run, int16_t argc, const char* const* argv) {
    const Switch* first = nullptr;  // the task switch of the lowest precedence
    for (int16_t argindex = 1; argindex < argc; ++argindex) {
        const Switch* s = switch_for(argv[argindex]);
        if (s == nullptr) continue;
        // A switch with a name takes the next argument, and the scan still
        // looks at it.
        const char* next = s->takes_name && argindex + 1 < argc ? argv[argindex + 1] : "";
        if (!take(run, *s, next)) return true;
        if (s->task != Task::menu && (first == nullptr || s->precedence < first->precedence))
            first = s;
    }
    run.task = first != nullptr ? first->task : Task::menu;
    return false;
}

}  // namespace vv
