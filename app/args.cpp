#include "app/args.h"

#include "seam/mem.h"

namespace vv {
namespace {

void write_help(Console& con) {
    // Each line starts at column 1: the line feeds leave as CR LF.
    con.cprintf("Syntax: VEROVAVE /? - help\r\n");
    con.cprintf("                 /v - Verbose mode, count/fail/pass messages\r\n\r\n");
    con.cprintf("                 /f x:\\filename.bin - Flash bin image to BIOS\r\n");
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

}  // namespace

bool scan_arguments(Run& run, int16_t argc, const char* const* argv) {
    for (int16_t argindex = 1; argindex < argc; ++argindex) {
        const char* arg = argv[argindex];
        if (str_cmp(arg, "/f") == 0) {
            take_name(run, argindex + 1 < argc ? argv[argindex + 1] : "");
            run.Param_Mode = kFlagOn;
        }
        if (str_cmp(arg, "/v") == 0) run.Verbose_Mode = kFlagOn;
        if (str_cmp(arg, "/?") == 0) {
            write_help(run.con);
            return true;
        }
    }
    return false;
}

}  // namespace vv
