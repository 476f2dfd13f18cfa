// The boxes and lines the operations show: card discovery, chip
// identification, file names, diskette prompts, the wait box.
#pragma once
#include "ui/window.h"

namespace vv::text {

// The answer to "--version".
constexpr const char* version = "VEROVAVE Flash Memory Utility v1.04\r\n";

constexpr const char* company = "\xBA  TALVERO  TECHNOLOGY  INC. \xBA";
constexpr const char* utility = "\xBA Flash Memory Utility v1.04 \xBA";
constexpr const char* divider =
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9";  // ╠════════════════════════════╣
constexpr const char* warning = "\xBA  Warning :                 \xBA";
constexpr const char* esc_exit = "\xBA          ESC : Exit        \xBA";

constexpr const char* warning_head[] = {company, utility, divider, warning};

// The warning boxes' two rows between `warning` and `esc_exit`.
constexpr const char* no_card[] = {
    "\xBA       Talvero Quarn 66     \xBA",
    "\xBA       is not found !!      \xBA",
};

constexpr const char* no_pci_bios[] = {
    "\xBA   This PC has no PCI BIOS: \xBA",
    "\xBA  Quarn 66 cannot be found. \xBA",
};

constexpr const char* no_io_ports[] = {
    "\xBA  Quarn 66 has no usable    \xBA",
    "\xBA  I/O ports (BIOS set-up).  \xBA",
};

// A card the firmware left unconfigured: what it lacks, then what to do.
constexpr const char* pnp_os_no = "\xBA  set PnP OS to No in BIOS. \xBA";
constexpr const char* no_window[] = {"\xBA  Quarn 66 has no window:   \xBA", pnp_os_no};
constexpr const char* decoding_off[] = {"\xBA  Quarn 66 decoding is off: \xBA", pnp_os_no};

// The card in use by another run: the two rows between warning and
// esc_exit, each formatted into a box row.
constexpr const char* in_use_where = "Quarn 66 at PCI %02X:%02X.%X is";
constexpr const char* in_use_by = "in use by process %lu.";
constexpr const char* in_use_by_unknown = "in use by another run.";

// A configuration register that cannot be read or written, by number.
constexpr const char* config_box_head = "\xBA  Configuration register    \xBA";
constexpr const char* config_box_register = "\xBA  0x%02X cannot be %-11s\xBA";

constexpr const char* unknown_chip[] = {
    "\xBA    The Flash Memory type   \xBA",
    "\xBA         is unknow !!       \xBA",
};

constexpr const char* select_head[] = {company, utility, divider};
constexpr const char* select_count = "\xBA      There are %d cards of  \xBA";
constexpr const char* select_tail[] = {
    "\xBA   Quarn 66 on PCI slots .  \xBA",
    "\xBA   Please  select  one  of  \xBA",
    "\xBA   Quarn 66 to be flashed.  \xBA",
    "\xBA       Select(1,2,..):      \xBA",
    "\xBA          ESC:EXIT          \xBA",
};

// Batch mode with "/v": the same news as the boxes, as one line.
constexpr const char* batch_no_card = "Fail: Talvero Quarn 66 is not found!\n";
constexpr const char* batch_no_pci_bios = "Fail: This PC has no PCI BIOS!\n";
constexpr const char* batch_no_io_ports = "Fail: Talvero Quarn 66 has no I/O ports!\n";
constexpr const char* batch_no_window =
    "Fail: Talvero Quarn 66 has no memory window! Set PnP OS to No in the BIOS set-up.\n";
constexpr const char* batch_decoding_off =
    "Fail: Talvero Quarn 66 has decoding off! Set PnP OS to No in the BIOS set-up.\n";
constexpr const char* batch_in_use =
    "Fail: Talvero Quarn 66 card %d (PCI %02X:%02X.%X) is in use by process %lu!\n";
constexpr const char* batch_in_use_unknown =
    "Fail: Talvero Quarn 66 card %d (PCI %02X:%02X.%X) is in use by another run!\n";
constexpr const char* batch_unknown_chip = "Fail: The Flash Memory type is unknown!\n";
constexpr const char* batch_config_failed = "Fail: Configuration register 0x%02X cannot be %s!\n";
// After a result line of a step that failed at a configuration register.
constexpr const char* config_register = "Configuration register 0x%02X cannot be %s\n";
// A card the run's end could not put back as it was found.
constexpr const char* not_put_back =
    "Card at PCI %02X:%02X.%X not put back: configuration register 0x%02X cannot be written\n";

constexpr const char* both_models = "K4 & K6 : could not be compossible";

// One column left of the update's title.
constexpr BoxText backup_name_box[] = {
    {1, 15, " Backup BIOS "},
    {2, 3, "Please Input Backup_Name (ESC:CANCEL)"},
    {4, 4, "Ex:"},
    {5, 4, "c:\\talvero\\kvx66.bin"},
};

constexpr BoxText update_name_box[] = {
    {1, 16, " Update BIOS "},
    {2, 3, "Please Input Update_Name (ESC:CANCEL)"},
    {4, 4, "Ex:"},
    {5, 4, "c:\\talvero\\kvx66.bin"},
};

constexpr BoxText write_protect_prompt[] = {
    {1, 16, " Warnning "},
    {3, 11, "Disk Write Protected"},
    {5, 7, "Please , remove the Protected"},
    {8, 15, " OK ?(Y/N):  "},
};

constexpr BoxText insert_prompt[] = {
    {1, 16, " Warnning "},
    {3, 12, "Disk is not exist."},
    {5, 6, "Please , Insert a floppy disk ."},
    {8, 15, " OK ?(Y/N):  "},
};

constexpr BoxText no_memory_box[] = {
    {1, 16, " Warnning "},
    {3, 7, "Not enough memory to hold the"},
    {4, 7, "image: the card is untouched."},
    {7, 15, "ESC : Continue"},
};
constexpr const char* batch_no_memory = "%s is %'lu bytes: not enough memory to hold it\n";

// A name that DOS opens as a device (NUL, CON, LPT1.BIN, ...), not a file.
constexpr BoxText device_name_box[] = {
    {1, 16, " Warnning "},
    {3, 7, "The name is a DOS device's,"},
    {4, 7, "not a file: nothing opened."},
    {7, 15, "ESC : Continue"},
};
constexpr const char* batch_device_name = "%s names the DOS device %s, not a file\n";
// A name longer than the program holds: never cut, as a cut name may be
// another file.
constexpr const char* name_too_long = "%s is longer than %d characters\n";
// An image for the card's other model: taken, and said.
constexpr const char* other_model = "Warning: card %d is %04X:%04X, the image's PCI data names %04X:%04X\n";

// After the task switches given together: "/b, /f and /c" before it.
// A batch step's result line under /v, by Result.
constexpr const char* result_lines[] = {
    "Pass!\n\n",
    "Fail: User break!\n",
    "Fail: Error opening file!\n",
    "Fail: Invalid file!\n",
    "Fail: Disk error!\n",
    "Fail: Lowlevel hardware error!\n",
    "Fail: Invalid disk!\n",
};

// A comparison that differs: its first offset and count, as /v and the log say it.
constexpr const char* differs = "Differs at offset 0x%05lX: %'lu bytes differ!";

constexpr const char* card_needs_task = "/n goes with a task: /l, /i, /c, /b or /f\n";
constexpr const char* card_number = "/n takes a card's number, 1 to %d, not %s\n";
constexpr const char* card_not_there = "Card %d is not there: %d found\n";
constexpr const char* json_needs_task = "/j goes with a task: /l, /i, /c, /b, /f or /p\n";
constexpr const char* tasks_apart = " do not go together: one task a run, or /b with /f\n";

constexpr BoxText wait_box[] = {
    {1, 16, " Message "},
    {3, 8, "Please , Wait a minute !!"},
};

}  // namespace vv::text
