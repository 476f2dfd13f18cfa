// What the command line asked for, and the names a batch run works with.
#pragma once
#include <cstdint>

#include "image/job_report.h"

namespace vv {

// What the command line asked for, switch by switch.
struct Options {
    uint8_t Verbose_Mode = 0;
    uint8_t Param_Mode = 0;
    char Param_Name[kNameSize] = {};
    // A /f argument too long for Param_Name, kept whole so that the update
    // refuses it rather than opening a cut name that may be another file.
    const char* Param_Name_Overlong = nullptr;
    // The scripting switches: /l, and the arguments after /i, /c and /b as
    // given (nullptr: not given). A name is used only when it fits kNameSize.
    uint8_t List_Mode = 0;
    // /j: results as JSON lines, the prose of standard output left out.
    uint8_t Json_Mode = 0;
    const char* Examine_Param = nullptr;
    const char* Compare_Param = nullptr;
    const char* Backup_Param = nullptr;
    // /n: the number of the one card to work on, as given.
    const char* Card_Param = nullptr;
    // /o: the log to append to.
    const char* Log_Param = nullptr;
    // /p: the image to pad and the new file.
    const char* Pad_In = nullptr;
    const char* Pad_Out = nullptr;
};

// The backup name of the card in hand: Backup_Param with its card number.
struct BackupName {
    char text[kNameSize] = {};
    bool fits = false;  // false: the number made it too long, text is empty
};

}  // namespace vv
