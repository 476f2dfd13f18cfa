#include "app/args.h"

#include "app/texts.h"
#include "seam/mem.h"

namespace vv {
namespace {

void write_help(Console& con) {
    // Each line starts at column 1: the line feeds leave as CR LF.
    con.cprintf("Syntax: VEROVAVE /? - help\r\n");
    con.cprintf("                 /v - Verbose mode, count/fail/pass messages\r\n\r\n");
    con.cprintf("                 /f x:\\filename.bin - Flash bin image to BIOS\r\n");
    for (const char* line : text::help_more) con.cprintf("%s", line);
}

void take_name(Run& run, const char* arg) {
    const size_t len = str_len(arg);
    if (len < static_cast<size_t>(kNameSize)) {
        mem_copy(run.Param_Name, arg, len + 1);
        run.Param_Name_Overlong = nullptr;
    } else {
        run.Param_Name[0] = '\0';
        run.Param_Name_Overlong = arg;
    }
}

Task task_of(const Run& run) {
    if (run.List_Mode != 0) return Task::list;
    if (run.Examine_Param != nullptr) return Task::examine;
    if (run.Compare_Param != nullptr) return Task::compare;
    if (run.Param_Mode != 0 || run.Backup_Param != nullptr) return Task::batch;
    return Task::menu;
}

}  // namespace

bool scan_arguments(Run& run, int16_t argc, const char* const* argv) {
    for (int16_t argindex = 1; argindex < argc; ++argindex) {
        const char* arg = argv[argindex];
        // Like "/f", a switch with a name takes the next argument and the
        // scan still looks at it.
        const char* next = argindex + 1 < argc ? argv[argindex + 1] : "";
        if (str_cmp(arg, "/f") == 0) {
            take_name(run, next);
            run.Param_Mode = kFlagOn;
        }
        if (str_cmp(arg, "/v") == 0) run.Verbose_Mode = kFlagOn;
        if (str_cmp(arg, "/?") == 0 || str_cmp(arg, "--help") == 0) {
            write_help(run.con);
            return true;
        }
        if (str_cmp(arg, "--version") == 0) {
            run.con.cprintf("%s", text::version);
            return true;
        }
        if (str_cmp(arg, "/l") == 0) run.List_Mode = kFlagOn;
        if (str_cmp(arg, "/i") == 0) run.Examine_Param = next;
        if (str_cmp(arg, "/c") == 0) run.Compare_Param = next;
        if (str_cmp(arg, "/b") == 0) run.Backup_Param = next;
    }
    run.task = task_of(run);
    return false;
}

}  // namespace vv
