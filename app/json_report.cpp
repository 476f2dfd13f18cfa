#include "app/json_report.h"

#include "app/exit_codes.h"
#include "ui/format.h"
#include "ui/json.h"

namespace vv {
namespace {

// Result's names, in its order.
constexpr const char* kResultNames[] = {
    "pass", "user_break", "open_failed", "invalid_file", "disk_error", "hardware_error", "invalid_disk",
};

const char* result_name(Result result) {
    const auto k = static_cast<uint8_t>(result);
    return k < sizeof kResultNames / sizeof kResultNames[0] ? kResultNames[k] : "unknown";
}

void location(JsonLine& j, uint16_t at) {
    char text[8];
    format(text, sizeof text, "%02x:%02x.%x", at >> 8, (at >> 3) & 0x1F, at & 0x7);
    j.text("location", text);
}

void pci_images(JsonLine& j, const PciImage* images, uint8_t count, bool more) {
    j.open("images", '[');
    for (uint8_t k = 0; k < count; ++k) {
        const PciImage& m = images[k];
        j.open(nullptr, '{')
            .number("offset", m.start)
            .number("length", m.length)
            .hex("vendor", m.vendor, 4)
            .hex("device", m.device, 4)
            .hex("class", static_cast<uint32_t>(m.class_code[0]) << 16 | m.class_code[1] << 8 | m.class_code[2], 6)
            .number("code_type", m.code_type)
            .flag("last", m.last)
            .close('}');
    }
    j.close(']').flag("more_images", more);
}

void signature(JsonLine& j, const uint8_t* head) {
    j.flag("signature", head[0] == kSignature0 && head[1] == kSignature1).number("length", head[2] * 512u);
}

}  // namespace

void json_card(Run& run, int16_t devindex, const CardRom* rom) {
    JsonLine j(run.pf, "card");
    j.number("card", static_cast<uint32_t>(devindex + 1));
    location(j, run.fs.busdevfun);
    j.hex("vendor", kVendorId, 4).hex("device", static_cast<uint16_t>(run.cards.DeviceID), 4);
    j.number("limit_kb", static_cast<uint32_t>(run.fs.bios_size));
    if (rom != nullptr) {
        j.text("chip", rom->chip != nullptr ? rom->chip->name : nullptr);
        j.hex("chip_id", static_cast<uint32_t>(rom->codes & 0xFF) << 8 | rom->codes >> 8, 4);
        if (rom->read) {
            j.open("rom", '{');
            signature(j, rom->head);
            j.number("sum", rom->sum).hex("crc32", rom->crc, 8);
            pci_images(j, rom->images, rom->image_count, rom->more_images);
            j.close('}');
        } else {
            j.null("rom");
        }
    }
    j.end();
}

void json_card_not_set_up(Run& run, int16_t devindex) {
    JsonLine j(run.pf, "card");
    j.number("card", static_cast<uint32_t>(devindex + 1)).flag("set_up", false).end();
}

void json_result(Run& run, const JsonResult& r) {
    JsonLine j(run.pf, "result");
    j.text("operation", r.operation);
    if (r.card >= 0) j.number("card", static_cast<uint32_t>(r.card + 1));
    else j.null("card");
    j.text("file", r.file);
    if (r.output != nullptr) j.text("output", r.output);
    // The code the run ends with when this result is its last word.
    const bool differs = r.difference != nullptr && r.difference->count != 0;
    const char code = r.result != Result::RES_PASS ? exit_code(r.result) : differs ? kCardDiffers : kExitDone;
    j.text("result", result_name(r.result)).number("exit_code", static_cast<uint8_t>(code));
    if (r.reason != nullptr) j.text("reason", r.reason);
    if (r.difference != nullptr) {
        const Difference& d = *r.difference;
        j.flag("same", d.count == 0).hex("card_crc32", d.card_crc, 8).hex("image_crc32", d.image_crc, 8);
        if (d.count != 0) j.number("first_difference", d.first).number("bytes_differ", d.count);
    }
    j.end();
}

void json_image(Run& run, const char* name, const ImageFacts& f) {
    JsonLine j(run.pf, "image");
    j.text("file", name).number("size", f.size).number("blocks", f.blocks).number("tail", f.tail);
    if (f.size >= 3) signature(j, f.head);
    if (f.blocks != 0) j.number("sum", f.sum).hex("crc32", f.crc, 8);
    if (f.file_summed) j.number("file_sum", f.file_sum);
    pci_images(j, f.images, f.image_count, f.more_images);
    j.end();
}

void json_verdict(Run& run, int16_t card, int16_t limit, const char* name, const char* reason,
                  bool other_model) {
    JsonLine j(run.pf, "result");
    j.text("operation", "examine");
    if (card >= 0) j.number("card", static_cast<uint32_t>(card + 1));
    else j.null("card");
    j.text("file", name).number("limit_kb", static_cast<uint32_t>(limit));
    j.text("result", reason == nullptr ? "accepted" : "refused")
        .number("exit_code", static_cast<uint8_t>(reason == nullptr ? kExitDone : exit_code(Result::RES_INVALID_FILE)));
    if (reason != nullptr) j.text("reason", reason);
    if (other_model) j.flag("other_model", true);
    j.end();
}

void json_end(Run& run, char code) {
    JsonLine(run.pf, "end").number("exit_code", static_cast<uint8_t>(code)).end();
}

}  // namespace vv
