// The command-line switches as data: one row each, from which the scan,
// the help text and the task of the run follow. A new switch is one row
// here and the function that does its task.
#pragma once
#include <cstdint>

namespace vv {

// What a run does. One task per run: a second one asked for would be
// dropped without a word, so the run is refused instead. /b with /f is one
// task: each card backed up before its update.
enum class Task : uint8_t { menu, list, examine, compare, batch, pad };

// What the scan does on meeting a switch.
enum class SwitchAction : uint8_t {
    verbose,      // Verbose_Mode on
    flash_name,   // Param_Mode on, the next argument into Param_Name
    list,         // List_Mode on
    examine,      // the next argument is the image to examine
    compare,      // the next argument is the image to compare with
    backup,       // the next argument is the backup name
    pad,          // the next two arguments: the image to pad, the new file
    json,         // results as JSON lines on standard output, and nothing else there
    log,          // the next argument is the log to append a line to per operation
    card,         // the next argument is the number of the one card to work on
    help,         // the help lines, and the run ends
    version,      // the version line, and the run ends
};

struct Switch {
    const char* text;   // the whole argument, case as given
    uint8_t names;      // the arguments after it it takes as names; the scan still looks at them
    const char* help;   // its line of the help text; nullptr: none of its own
    SwitchAction action;
    Task task;          // the task it asks for; Task::menu: none
    // The one other task switch it may be given with; nullptr: none.
    const char* goes_with = nullptr;
};

// In the order of the help text.
constexpr Switch kSwitches[] = {
    {.text = "/?", .names = 0, .help = "Syntax: VEROVAVE /? - help\r\n",
     .action = SwitchAction::help, .task = Task::menu},
    {.text = "--help", .names = 0, .help = nullptr, .action = SwitchAction::help,
     .task = Task::menu},
    {.text = "/v", .names = 0,
     .help = "                 /v - Verbose mode, count/fail/pass messages\r\n\r\n",
     .action = SwitchAction::verbose, .task = Task::menu},
    {.text = "/f", .names = 1,
     .help = "                 /f x:\\filename.bin - Flash bin image to BIOS\r\n",
     .action = SwitchAction::flash_name, .task = Task::batch, .goes_with = "/b"},
    {.text = "/l", .names = 0,
     .help = "                 /l - List cards, flash chips and what their ROMs hold\r\n",
     .action = SwitchAction::list, .task = Task::list},
    {.text = "/i", .names = 1,
     .help = "                 /i x:\\filename.bin - Examine bin image, say why it is refused\r\n",
     .action = SwitchAction::examine, .task = Task::examine},
    {.text = "/c", .names = 1,
     .help = "                 /c x:\\filename.bin - Compare BIOS with bin image, no flashing\r\n",
     .action = SwitchAction::compare, .task = Task::compare},
    {.text = "/b", .names = 1,
     .help = "                 /b x:\\backup#.bin - Backup BIOS of each card, # = card number\r\n",
     .action = SwitchAction::backup, .task = Task::batch, .goes_with = "/f"},
    {.text = "/p", .names = 2,
     .help = "                 /p x:\\in.bin x:\\out.bin - Pad bin image to whole 16 KB blocks\r\n",
     .action = SwitchAction::pad, .task = Task::pad},
    {.text = "/n", .names = 1,
     .help = "                 /n number - Work on that card alone (1, 2, ...)\r\n",
     .action = SwitchAction::card, .task = Task::menu},
    {.text = "/o", .names = 1,
     .help = "                 /o x:\\filename.log - Log each backup, update and comparison\r\n",
     .action = SwitchAction::log, .task = Task::menu},
    {.text = "/j", .names = 0,
     .help = "                 /j - Results as JSON, one object a line, on standard output\r\n",
     .action = SwitchAction::json, .task = Task::menu},
    {.text = "--version", .names = 0,
     .help = "                 --version - Program name and version\r\n",
     .action = SwitchAction::version, .task = Task::menu},
};

}  // namespace vv
