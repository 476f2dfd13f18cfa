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
bool take(Run& run, const Switch& s, const char* name, const char* second) {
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
        case SwitchAction::pad:
            o.Pad_In = name;
            o.Pad_Out = second;
            break;
        case SwitchAction::json: o.Json_Mode = kFlagOn; break;
        case SwitchAction::log: o.Log_Param = name; break;
        case SwitchAction::card: o.Card_Param = name; break;
        case SwitchAction::help: write_help(run.con); return false;
        case SwitchAction::version: run.con.cprintf("%s", text::version); return false;
    }
    return true;
}

// The task switches given, each once, in their order.
struct TaskSwitches {
    const Switch* given[sizeof kSwitches / sizeof kSwitches[0]] = {};
    uint8_t count = 0;

    void add(const Switch& s) {
        for (uint8_t k = 0; k < count; ++k)
            if (given[k] == &s) return;
        given[count++] = &s;
    }
    bool go_together() const {
        if (count < 2) return true;
        return count == 2 && given[0]->goes_with != nullptr &&
               str_cmp(given[0]->goes_with, given[1]->text) == 0;
    }
    void refuse(Console& con) const {
        for (uint8_t k = 0; k < count; ++k)
            con.eprintf("%s%s", k == 0 ? "" : k + 1 == count ? " and " : ", ", given[k]->text);
        con.eprintf(text::tasks_apart);
    }
};

}  // namespace

ScanEnd scan_arguments(Run& run, int16_t argc, const char* const* argv) {
    TaskSwitches tasks;
    for (int16_t argindex = 1; argindex < argc; ++argindex) {
        const Switch* s = switch_for(argv[argindex]);
        if (s == nullptr) continue;
        // A switch with names takes the arguments after it, and the scan
        // still looks at them.
        const char* next = s->names >= 1 && argindex + 1 < argc ? argv[argindex + 1] : "";
        const char* second = s->names >= 2 && argindex + 2 < argc ? argv[argindex + 2] : "";
        if (!take(run, *s, next, second)) return ScanEnd::done;
        if (s->task != Task::menu) {
            tasks.add(*s);
            run.task = s->task;
        }
    }
    if (tasks.go_together()) return ScanEnd::run;
    tasks.refuse(run.con);
    return ScanEnd::refused;
}

}  // namespace vv
