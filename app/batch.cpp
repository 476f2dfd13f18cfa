#include "app/batch.h"

#include "app/card_rom.h"
#include "app/json_report.h"
#include "app/operations.h"
#include "app/texts.h"
#include "app/verovave.h"
#include "app/wording.h"
#include "image/diskcheck.h"
#include "flash/flashsub.h"
#include "seam/dos_name.h"
#include "seam/mem.h"

namespace vv {
namespace {

constexpr const auto& kResultLines = text::result_lines;

constexpr char kCardMark = '#';

bool has_card_mark(const char* name) {
    for (; *name != '\0'; ++name)
        if (*name == kCardMark) return true;
    return false;
}

// Backup_Param with every mark replaced by the card's number, into
// run.backup.text; run.backup.fits says whether it fits.
void name_backup(Run& run, int16_t number) {
    char digits[4];
    uint8_t count = 0;
    for (int16_t n = number; n != 0 || count == 0; n = static_cast<int16_t>(n / 10))
        digits[count++] = static_cast<char>('0' + n % 10);
    size_t at = 0;
    bool fits = true;
    for (const char* c = run.options.Backup_Param; *c != '\0' && fits; ++c) {
        const size_t need = *c == kCardMark ? count : 1;
        if (at + need >= static_cast<size_t>(kNameSize)) {
            fits = false;
        } else if (*c == kCardMark) {
            for (uint8_t k = count; k > 0; --k) run.backup.text[at++] = digits[k - 1];
        } else {
            run.backup.text[at++] = *c;
        }
    }
    run.backup.text[fits ? at : 0] = '\0';
    run.backup.fits = fits;
}

void progress(Run& run, const char* verb, int16_t devindex) {
    if (run.options.Verbose_Mode != 0)
        run.con.cprintf("%s card %d of %d..", verb, devindex + 1, run.cards.DeviceCount);
}

// The result line of a step; a refused image's reason follows on standard
// error.
void result_line(Run& run, Result result, const char* name) {
    const uint8_t code = static_cast<uint8_t>(result);
    if (run.options.Verbose_Mode == 0 || code >= sizeof kResultLines / sizeof kResultLines[0]) return;
    run.con.printf("%s", kResultLines[code]);
    if (result == Result::RES_INVALID_FILE) explain_refusal(run, name);
    if (result == Result::RES_OPEN_FAIL && run.batch.device_refused() != nullptr)
        run.con.eprintf(text::batch_device_name, name, run.batch.device_refused());
    const unsigned long wanted = run.batch.image_without_memory();
    if (result == Result::RES_HW_ERROR && wanted != 0) run.con.eprintf(text::batch_no_memory, name, wanted);
    if (result == Result::RES_HW_ERROR && run.fs.failed_register != kNoRegister)
        run.con.eprintf(text::config_register, run.fs.failed_register,
                        run.fs.failed_write ? "written" : "read");
}

// The result of a step for scripts, under /j.
void json_step(Run& run, const char* operation, int16_t devindex, const char* name, Result result,
               const Difference* difference) {
    if (run.options.Json_Mode == 0) return;
    char words[kWordsSize];
    const bool refused = result == Result::RES_INVALID_FILE && refusal_reason(run, name, words, sizeof words) != 0;
    json_result(run, JsonResult{.operation = operation, .card = devindex, .file = name, .result = result,
                                .reason = refused ? words : nullptr, .difference = difference});
}

// The card's facts for scripts, under /j, before its steps.
void json_card_facts(Run& run, int16_t devindex, bool set_up) {
    if (run.options.Json_Mode == 0) return;
    if (!set_up) return json_card_not_set_up(run, devindex);
    CardRom rom;
    json_card(run, devindex, read_card_rom(run, true, &rom) ? &rom : nullptr);
}

void difference_line(Run& run, const Difference& d) {
    if (run.options.Verbose_Mode == 0) return;
    if (d.count == 0) {
        run.con.printf("Same! CRC-32 %08lX\n\n", static_cast<unsigned long>(d.card_crc));
        return;
    }
    run.con.printf(text::differs, static_cast<unsigned long>(d.first), static_cast<unsigned long>(d.count));
    run.con.printf(" CRC-32 %08lX, image %08lX\n\n", static_cast<unsigned long>(d.card_crc),
                   static_cast<unsigned long>(d.image_crc));
}

// Every step of one card: its backup, saved and closed before the update
// that may follow; its update; or its comparison.
Result card_steps(Run& run, int16_t devindex, bool* differs) {
    // A card that cannot be set up would leave the last card's ports and
    // window in place: its update would program that card again.
    const bool set_up = flash_setup(run.flash, static_cast<uint16_t>(run.cards.DeviceID),
                                    static_cast<uint16_t>(devindex)) == CardStatus::ok;
    run.cards.Card_Index = devindex;  // the card in hand
    json_card_facts(run, devindex, set_up);
    RomNumber chip = RomNumber::ROM_UNKNOWN;
    if (run.task == Task::batch && run.options.Backup_Param != nullptr) {
        progress(run, "Backing up", devindex);
        Result result = Result::RES_HW_ERROR;
        if (set_up) {
            name_backup(run, static_cast<int16_t>(devindex + 1));
            chip = chip_of_card(run);
            result = backup_card_as(run, chip);
        }
        result_line(run, result, run.backup.text);
        json_step(run, "backup", devindex, run.backup.text, result, nullptr);
        if (result != Result::RES_PASS || run.options.Param_Mode == 0) return result;
    }
    if (run.task == Task::compare) {
        progress(run, "Comparing", devindex);
        Difference d;
        const Result result = set_up ? compare_card(run, &d) : Result::RES_HW_ERROR;
        json_step(run, "compare", devindex, run.Update_Name, result, result == Result::RES_PASS ? &d : nullptr);
        if (result != Result::RES_PASS) {
            result_line(run, result, run.Update_Name);
            return result;
        }
        difference_line(run, d);
        if (d.count != 0) *differs = true;
        return result;
    }
    progress(run, "Updating", devindex);
    Result result = Result::RES_HW_ERROR;
    if (set_up) result = run.options.Backup_Param != nullptr ? update_card_as(run, chip) : update_card(run);
    result_line(run, result, run.Update_Name);
    json_step(run, "update", devindex, run.Update_Name, result, nullptr);
    if (result == Result::RES_PASS && run.options.Verbose_Mode != 0)
        warn_other_model(run, devindex, run.Update_Name);
    return result;
}

}  // namespace

namespace {

// The first line of a name refused before any card: the result line of
// the card it would have stopped at.
void name_refused(Run& run) {
    run.con.printf("%s", kResultLines[static_cast<uint8_t>(Result::RES_OPEN_FAIL)]);
}

bool on_diskette(Run& run, const char* name) { return GET_DISK_NUM(run.pf, name) != kNoDiskCheck; }

// Card `number`'s backup name can be written: it fits, names no device,
// and, on a fixed drive (a diskette is looked at only after its check),
// is no folder nor a read-only file, in a folder that is there.
bool backup_name_usable(Run& run, int16_t number) {
    name_backup(run, number);
    const bool verbose = run.options.Verbose_Mode != 0;
    if (!run.backup.fits) {
        if (verbose) {
            name_refused(run);
            run.con.eprintf("%s for card %d is longer than %d characters\n", run.options.Backup_Param,
                            number, kNameSize - 1);
        }
        return false;
    }
    const char* name = run.backup.text;
    const char* device = dos_device(name);
    const char* why = nullptr;
    uint8_t attributes = 0;
    if (device == nullptr && !on_diskette(run, name)) {
        char folder[kNameSize];
        const size_t length = dos_folder_length(name);
        // A drive's root or current folder is always there; "c:\x\" is
        // looked up as "c:\x".
        const bool root = length == 0 || name[length - 1] == ':' || length == 1 ||
                          (length == 3 && name[1] == ':');
        mem_copy(folder, name, length);
        folder[root ? length : length - 1] = '\0';
        if (!root && (!run.pf.file_attributes(folder, &attributes) || (attributes & kAttrDirectory) == 0))
            why = "is in a folder that is not there";
        else if (run.pf.file_attributes(name, &attributes) &&
                 (attributes & (kAttrDirectory | kAttrReadOnly)) != 0)
            why = "is a folder or a read-only file";
    }
    if (device == nullptr && why == nullptr) return true;
    if (verbose) {
        name_refused(run);
        if (device != nullptr) run.con.eprintf(text::batch_device_name, name, device);
        else run.con.eprintf("%s %s\n", name, why);
    }
    return false;
}

}  // namespace

bool names_ready(Run& run) {
    const bool verbose = run.options.Verbose_Mode != 0;
    if (run.task != Task::batch || run.options.Backup_Param == nullptr) return true;
    // Alone, an image name that cannot be used stops the first card's
    // update before anything is written; after a backup it would not.
    if (run.options.Param_Mode != 0) {
        const char* image = run.options.Param_Name_Overlong;
        const char* device = image == nullptr ? dos_device(run.options.Param_Name) : nullptr;
        if (image != nullptr || device != nullptr) {
            if (verbose) {
                name_refused(run);
                if (device != nullptr) run.con.eprintf(text::batch_device_name, run.options.Param_Name, device);
                else run.con.eprintf(text::name_too_long, image, kNameSize - 1);
            }
            return false;
        }
    }
    // One card's backup needs no number to tell it from the others'.
    if (run.cards.DeviceCount > 1 && run.only_card < 0 && !has_card_mark(run.options.Backup_Param)) {
        if (verbose) {
            name_refused(run);
            run.con.eprintf("%s has no %c for the card number, and there are %d cards\n",
                            run.options.Backup_Param, kCardMark, run.cards.DeviceCount);
        }
        return false;
    }
    // Every card's name before the first card: a run never stops half-way
    // through the cards for a name.
    for (int16_t number = 1; number <= run.cards.DeviceCount; ++number)
        if (run.works_on(static_cast<int16_t>(number - 1)) && !backup_name_usable(run, number)) return false;
    return true;
}

bool backup_spares_image(Run& run) {
    if (run.task != Task::batch || run.options.Backup_Param == nullptr || run.options.Param_Mode == 0) return true;
    // A name that does not fit is never opened.
    if (run.options.Param_Name[0] == '\0') return true;
    // Decided before the cards are counted: a mark stands for every card
    // number there may be.
    const int16_t numbers = has_card_mark(run.options.Backup_Param) ? kMaxCards : 1;
    for (int16_t number = 1; number <= numbers; ++number) {
        name_backup(run, number);
        if (!run.backup.fits || !run.pf.file_same(run.backup.text, run.options.Param_Name)) continue;
        if (run.options.Verbose_Mode != 0) {
            run.con.printf("%s", kResultLines[static_cast<uint8_t>(Result::RES_OPEN_FAIL)]);
            run.con.eprintf("%s is the image to flash: a backup to %s would overwrite it\n",
                            run.options.Param_Name, run.backup.text);
        }
        return false;
    }
    return true;
}

char batch_driver(Run& run) {
    bool differs = false;
    for (int16_t devindex = 0; devindex < run.cards.DeviceCount; ++devindex) {
        if (!run.works_on(devindex)) continue;
        // A signal is held for the whole card, so that its result line is
        // written before the program ends and the cards after it are left
        // alone; it takes effect when the hold ends.
        run.pf.flash_busy(true);
        const Result result = card_steps(run, devindex, &differs);
        run.pf.flash_busy(false);
        if (result != Result::RES_PASS) return main_end(run, exit_code(result));
    }
    return main_end(run, differs ? kCardDiffers : kExitDone);
}

}  // namespace vv
