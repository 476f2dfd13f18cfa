#include "app/examine.h"

#include "app/exit_codes.h"
#include "app/json_report.h"
#include "app/texts.h"
#include "app/wording.h"
#include "flash/flashsub.h"
#include "image/given_name.h"
#include "image/romimage.h"
#include "seam/dos_name.h"

namespace vv {
namespace {

constexpr char kOpenFail = exit_code(Result::RES_OPEN_FAIL);
constexpr char kRefused = exit_code(Result::RES_INVALID_FILE);
// The sizes a card's ROM can decode.
constexpr int16_t kLimits[] = {16, 64, 128};
constexpr int16_t kLargestLimit = 128;

const char* code_type_name(uint8_t type) {
    switch (type) {
    case 0: return "x86";
    case 1: return "Open Firmware";
    case 2: return "PA-RISC";
    case 3: return "EFI";
    default: return "other";
    }
}

void print_pci_image(Console& con, const PciImage& image) {
    con.printf("vendor %04X, device %04X, class %02X%02X%02X, code type %u (%s), %s\n",
               image.vendor, image.device, image.class_code[0], image.class_code[1],
               image.class_code[2], image.code_type, code_type_name(image.code_type),
               image.last ? "last image" : "not the last image");
}

void print_facts(Console& con, const char* name, const ImageFacts& f) {
    con.printf("Image %s\n", name);
    con.printf("Size: %'lu bytes: %lu whole 16 KB block%s", static_cast<unsigned long>(f.size),
               static_cast<unsigned long>(f.blocks), f.blocks == 1 ? "" : "s");
    if (f.tail != 0) con.printf(", the last %'lu bytes ignored", static_cast<unsigned long>(f.tail));
    con.printf("\n");
    if (f.size < 3) return;
    if (f.head[0] == kSignature0 && f.head[1] == kSignature1) con.printf("Signature: 55 AA\n");
    else con.printf("Signature: none (%02X %02X)\n", f.head[0], f.head[1]);
    con.printf("Length byte: 0x%02X, ", f.head[2]);
    print_length_kb(con, f.head[2]);
    con.printf(" KB\n");
    if (f.blocks != 0) {
        con.printf("Byte sum over the whole blocks: 0x%02X\n", f.sum);
        con.printf("CRC-32 of the whole blocks: %08lX\n", static_cast<unsigned long>(f.crc));
    }
    if (f.tail != 0 && f.file_summed) con.printf("Byte sum of the whole file: 0x%02X\n", f.file_sum);
    if (f.image_count == 0) con.printf("PCI data structure: none\n");
    for (uint8_t k = 0; k < f.image_count; ++k) {
        if (k == 0) con.printf("PCI data structure: ");
        else con.printf("Chained image %u at 0x%05lX: ", k + 1u, static_cast<unsigned long>(f.images[k].start));
        print_pci_image(con, f.images[k]);
    }
    if (f.more_images) con.printf("Chained images: more than %u\n", kMaxListedImages + 0u);
}

// "accepted", or "refused: NAME is ..."; true when accepted. `card`: the
// card's index, or -1 for a limit judged without one.
bool print_verdict(Run& run, const char* name, const ImageFacts& f, int16_t bios_size, int16_t card) {
    char words[kWordsSize];
    const bool accepted = refusal_words(f, bios_size, card >= 0, words, sizeof words) == 0;
    if (run.options.Json_Mode != 0) {
        const auto device = static_cast<uint16_t>(run.cards.DeviceID);
        json_verdict(run, card, bios_size, name, accepted ? nullptr : words,
                     accepted && card >= 0 && names_other_model(f, device));
    }
    if (accepted) {
        run.con.printf(": accepted\n");
        return true;
    }
    run.con.printf(": refused: %s ", name);
    run.con.printf("%s\n", words);
    return false;
}

bool judge_cards(Run& run, const char* name, const ImageFacts& f) {
    bool all = true;
    const uint16_t device = static_cast<uint16_t>(run.cards.DeviceID);
    for (int16_t devindex = 0; devindex < run.cards.DeviceCount; ++devindex) {
        if (!run.works_on(devindex)) continue;
        if (!set_up_card_line(run, devindex)) {
            if (run.options.Json_Mode != 0) json_card_not_set_up(run, devindex);
            all = false;
            continue;
        }
        if (run.options.Json_Mode != 0) json_card(run, devindex, nullptr);
        // Sizing left the ROM decoded; nothing else here needs it. A
        // register that cannot be put back now is put back, or said, at
        // the run's end with every card.
        (void)flash_disable_flash_memory_access(run.flash);
        const bool accepted = print_verdict(run, name, f, run.fs.bios_size, devindex);
        if (accepted && names_other_model(f, device))
            run.con.printf(text::other_model, devindex + 1, kVendorId, device, f.images[0].vendor,
                           f.images[0].device);
        all = accepted && all;
    }
    return all;
}

bool judge_limits(Run& run, const char* name, const ImageFacts& f) {
    bool largest = false;
    for (const int16_t limit : kLimits) {
        run.con.printf("%d KB limit", limit);
        const bool accepted = print_verdict(run, name, f, limit, -1);
        if (limit == kLargestLimit) largest = accepted;
    }
    return largest;
}

}  // namespace

char examine_image(Run& run, bool with_cards, const char* no_card_why) {
    char name[kNameSize];
    ImageFacts facts;
    const bool fits = copy_name(name, run.options.Examine_Param);
    const char* device = fits ? dos_device(name) : nullptr;
    const Result read = fits && device == nullptr ? examine_file(run.pf, name, &facts)
                                                  : Result::RES_OPEN_FAIL;
    if (read != Result::RES_PASS && run.options.Json_Mode != 0)
        json_result(run, JsonResult{.operation = "examine", .file = fits ? name : run.options.Examine_Param,
                                    .result = read});
    if (read == Result::RES_OPEN_FAIL) {
        run.con.printf("Fail: Error opening file!\n");
        if (device != nullptr) run.con.eprintf(text::batch_device_name, name, device);
        return kOpenFail;
    }
    if (read != Result::RES_PASS) return exit_code(read);

    print_facts(run.con, name, facts);
    if (run.options.Json_Mode != 0) json_image(run, name, facts);
    if (no_card_why != nullptr) run.con.printf("No card consulted: %s\n", no_card_why);
    const bool accepted = with_cards ? judge_cards(run, name, facts) : judge_limits(run, name, facts);
    return accepted ? kExitDone : kRefused;
}

}  // namespace vv
