// The command-line switches as data: one row each, from which the scan,
// the help text and the task of the run follow. A new switch is one row
// here and the function that does its task.
#pragma once
#include <cstdint>

namespace vv {

// What a run does. One task per run; a switch that writes nothing wins over
// one that writes: /l, then /i, then /c, then /b and /f together.
enum class Task : uint8_t { menu, list, examine, compare, batch };

// What the scan does on meeting a switch.
enum class SwitchAction : uint8_t {
    verbose,      // Verbose_Mode on
    flash_name,   // Param_Mode on, the next argument into Param_Name
    list,         // List_Mode on
    examine,      // the next argument is the image to examine
    compare,      // the next argument is the image to compare with
    backup,       // the next argument is the backup name
    help,         // the help lines, and the run ends
    version,      // the version line, and the run ends
};

struct Switch {
    const char* text;   // the whole argument, case as given
    bool takes_name;    // the next argument is its name; the scan still looks at it
    const char* help;   // its line of the help text; nullptr: none of its own
    SwitchAction action;
    Task task;          // the task it asks for; Task::menu: none
    // Among the tasks asked for, the lowest precedence runs.
    uint8_t precedence;
};

// In the order of the help text.
constexpr Switch kSwitches[] = {
    {.text = "/?", .takes_name = false, .help = "Syntax: VEROVAVE /? - help\r\n",
     .action = SwitchAction::help, .task = Task::menu, .precedence = 0},
    {.text = "--help", .takes_name = false, .help = nullptr, .action = SwitchAction::help,
     .task = Task::menu, .precedence = 0},
    {.text = "/v", .takes_name = false,
     .help = "                 /v - Verbose mode, count/fail/pass messages\r\n\r\n",
     .action = SwitchAction::verbose, .task = Task::menu, .precedence = 0},
    {.text = "/f", .takes_name = true,
     .help = "                 /f x:\\filename.bin - Flash bin image to BIOS\r\n",
     .action = SwitchAction::flash_name, .task = Task::batch, .precedence = 4},
    {.text = "/l", .takes_name = false,
     .help = "                 /l - List cards, flash chips and what their ROMs hold\r\n",
     .action = SwitchAction::list, .task = Task::list, .precedence = 1},
    {.text = "/i", .takes_name = true,
     .help = "                 /i x:\\filename.bin - Examine bin image, say why it is refused\r\n",
     .action = SwitchAction::examine, .task = Task::examine, .precedence = 2},
    {.text = "/c", .takes_name = true,
     .help = "                 /c x:\\filename.bin - Compare BIOS with bin image, no flashing\r\n",
     .action = SwitchAction::compare, .task = Task::compare, .precedence = 3},
    {.text = "/b", .takes_name = true,
     .help = "                 /b x:\\backup#.bin - Backup BIOS of each card, # = card number\r\n",
     .action = SwitchAction::backup, .task = Task::batch, .precedence = 4},
    {.text = "--version", .takes_name = false,
     .help = "                 --version - Program name and version\r\n",
     .action = SwitchAction::version, .task = Task::menu, .precedence = 0},
};

}  // namespace vv
