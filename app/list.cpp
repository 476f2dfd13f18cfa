#include "app/list.h"

#include "app/card_rom.h"
#include "app/exit_codes.h"
#include "app/json_report.h"
#include "app/texts.h"
#include "app/wording.h"

namespace vv {
namespace {

void print_chip(Console& con, const CardRom& r) {
    if (r.chip != nullptr) con.printf(", %s", r.chip->name);
    else con.printf(", unknown chip (ID %02X %02X)", r.codes & 0xFF, r.codes >> 8);
}

// Signature, length byte, sum over that length, PCI data structure.
void print_rom(Console& con, const CardRom& r) {
    if (r.head[0] == kSignature0 && r.head[1] == kSignature1) con.printf("; ROM: signature 55 AA");
    else con.printf("; ROM: no signature (%02X %02X)", r.head[0], r.head[1]);
    con.printf(", length ");
    print_length_kb(con, r.head[2]);
    if (r.sum == 0) con.printf(" KB, sum 0");
    else con.printf(" KB, sum 0x%02X, not 0", r.sum);
    con.printf(", CRC-32 %08lX", static_cast<unsigned long>(r.crc));
    if (r.image_count != 0) con.printf(", PCI data %04X:%04X\n", r.images[0].vendor, r.images[0].device);
    else con.printf(", no PCI data\n");
}

}  // namespace

char list_cards(Run& run) {
    Platform& pf = run.pf;
    uint8_t* block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    if (block == nullptr) return kExitHardwareError;
    const bool json = run.options.Json_Mode != 0;
    const uint16_t device = static_cast<uint16_t>(run.cards.DeviceID);
    char code = kExitDone;
    for (int16_t devindex = 0; devindex < run.cards.DeviceCount; ++devindex) {
        if (!run.works_on(devindex)) continue;
        if (!set_up_card_line(run, devindex)) {
            if (json) json_card_not_set_up(run, devindex);
            code = kExitHardwareError;
            continue;
        }
        run.con.printf(": device %04X", device);
        CardRom rom;
        read_card_rom(run, block, json, &rom);
        if (json) json_card(run, devindex, &rom);
        if (!rom.read) {
            run.con.printf("; ");
            run.con.printf(text::config_register, run.fs.failed_register,
                           run.fs.failed_write ? "written" : "read");
            code = kExitHardwareError;
            continue;
        }
        print_chip(run.con, rom);
        print_rom(run.con, rom);
    }
    pf.heap_free(block);
    return code;
}

}  // namespace vv
