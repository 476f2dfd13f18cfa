/*
 * Puts what is known of an image or a card into the words the user reads. refusal_words is the
 * centre: it turns the facts of an examined file into a phrase that follows the file's name, with
 * the padding helpers adding whether zero bytes would be enough. refusal_reason reads the file
 * afresh to get those facts, and explain_refusal prints the outcome. Both judge by the size limit
 * in run.fs, so a card has to be set up before them.
 */
#include "app/wording.h"

#include "app/texts.h"
#include "flash/flashsub.h"
#include "image/pad.h"
#include "image/romimage.h"
#include "seam/card_facts.h"
#include "ui/format.h"

namespace vv {

namespace {

// A file whose own bytes sum to 0 and that begins with the signature needs
// nothing but zero bytes up to whole blocks: the words say so, or why that
// would not be enough.
size_t pad_words(const ImageFacts& f, int16_t bios_size, const char* whose, char* out, size_t cap) {
    // A file slightly over the limit can still reach this point: 65,600 bytes against 64 KB is
    // only 64 bytes too many, but fills five blocks, 80 KB.
    const uint32_t padded_kb = padded_blocks(f.size) * kBlockKB;
    if (static_cast<int32_t>(padded_kb) > static_cast<int32_t>(bios_size))
        return format(out, cap, "its own bytes sum to 0, but padded to whole 16 KB blocks it would be "
                      "%lu KB, more than %s %d KB limit",
                      static_cast<unsigned long>(padded_kb), whose, bios_size);
    const size_t n = format(out, cap, "its own bytes sum to 0: pad it with zero bytes to %lu KB (/p does)",
                            static_cast<unsigned long>(padded_kb));
    // Padding would not make it this card's: said now, not after the pad.
    if (!names_another_card(f.file_names)) return n;
    // Appends after the n characters already written, with only the rest of the buffer as its
    // limit.
    return n + format(out + n, cap - n, ", though its PCI data names %04X:%04X, another card",
                      f.images[0].vendor, f.images[0].device);
}

// A file /p would pad (or would pad but for the chip's size, which
// pad_words then says).
bool only_needs_padding(const ImageFacts& f) {
    // A tail of 0 means the file already ends on a block boundary, so padding would add nothing
    // and cannot be the cure.
    const PadRefusal why = pad_refusal(f);
    return f.tail != 0 && (why == PadRefusal::none || why == PadRefusal::too_large);
}

}  // namespace

// Returns the length of the phrase, or 0 with an empty string when the image is not refused. With
// card false the limit is worded as a general one rather than the card's.
size_t refusal_words(const ImageFacts& f, int16_t bios_size, bool card, char* out, size_t cap) {
    const unsigned long size = f.size;
    const char* whose = card ? "the card's" : "a";
    size_t n = 0;
    switch (refusal_of(f, bios_size)) {
    case Refusal::none:
        break;
    case Refusal::too_large:
        // With a 64 KB limit, 70,000 bytes are reported as 4,464 bytes more.
        return format(out, cap,
                      "is %'lu bytes: %'lu bytes more than %s %d KB limit, which a file may pass by "
                      "1,023 bytes at most",
                      size, size - static_cast<unsigned long>(bios_size) * 1024, whose, bios_size);
    case Refusal::too_short:
        n = format(out, cap, "is %'lu bytes: shorter than one 16 KB block", size);
        if (only_needs_padding(f)) {
            n += format(out + n, cap - n, "; ");
            n += pad_words(f, bios_size, whose, out + n, cap - n);
        }
        return n;
    case Refusal::unreadable:
        return format(out, cap, "is %'lu bytes: it could not be read to its end", size);
    case Refusal::no_signature:
        return format(out, cap, "is %'lu bytes: it begins %02X %02X, not the signature 55 AA",
                      size, f.head[0], f.head[1]);
    case Refusal::bad_sum:
        // No bytes lie outside the whole blocks, so the sum cannot be blamed on an ignored tail.
        if (f.tail == 0)
            return format(out, cap,
                          "is %'lu bytes: the byte sum over its whole blocks is 0x%02X, not 0: "
                          "the file itself is wrong (damaged, or its sum never set)",
                          size, f.sum);
        // Here the sum fails only because the tail was left out. In a 20,000-byte file the first
        // 16,384 bytes may sum to 0x30 and the other 3,616 to 0xD0; together they give 0x100,
        // which is 0 in a byte.
        if (only_needs_padding(f)) {
            n = format(out, cap, "is %'lu bytes: not a whole number of 16 KB blocks, and ", size);
            return n + pad_words(f, bios_size, whose, out + n, cap - n);
        }
        n = format(out, cap,
                   "is %'lu bytes: not a whole number of 16 KB blocks; the last %'lu bytes "
                   "would be ignored and the byte sum over the whole blocks is 0x%02X, not 0",
                   size, static_cast<unsigned long>(f.tail), f.sum);
        // file_sum is quoted only when the whole file was summed.
        if (f.file_summed)
            n += format(out + n, cap - n,
                        "; the whole file sums to 0x%02X, not 0 either: the file itself is wrong",
                        f.file_sum);
        return n;
    case Refusal::another_card:
        return format(out, cap,
                      "is %'lu bytes: an image for another card: its PCI data names %04X:%04X, "
                      "and a PC runs an option ROM only for the card it names (%04X:%04X or %04X:%04X)",
                      size, f.images[0].vendor, f.images[0].device, kVendorId, kDeviceK4, kVendorId, kDeviceK6);
    }
    // Reached when nothing is refused; a buffer of no size is left alone.
    if (cap != 0) out[0] = '\0';
    return 0;
}

// Writes words[0] at once, so cap must be at least 1. A file that cannot be examined leaves words
// empty and returns 0.
size_t refusal_reason(Run& run, const char* name, char* words, size_t cap) {
    words[0] = '\0';
    ImageFacts facts;
    // This is a second reading, which may find no fault in a file refused earlier; the facts are
    // then marked as not whole and worded again.
    if (examine_file(run.pf, name, &facts) == Result::RES_PASS) {
        // Valid now, refused then: it changed or failed while it was read.
        if (refusal_words(facts, run.fs.bios_size, true, words, cap) == 0) facts.whole = false;
        return refusal_words(facts, run.fs.bios_size, true, words, cap);
    }
    return 0;
}

// Prints nothing when no reason could be found, leaving the caller's own failure line to stand
// alone.
void explain_refusal(Run& run, const char* name) {
    char words[kWordsSize];
    if (refusal_reason(run, name, words, sizeof words) != 0) run.con.eprintf("%s %s\n", name, words);
}

// Only a warning: it returns nothing, and a file that cannot be examined is passed over in
// silence.
void warn_other_model(Run& run, int16_t devindex, const char* name) {
    ImageFacts facts;
    const auto device = static_cast<uint16_t>(run.cards.DeviceID);
    if (examine_file(run.pf, name, &facts) == Result::RES_PASS && names_other_model(facts, device))
        run.con.eprintf(text::other_model, devindex + 1, kVendorId, device, facts.images[0].vendor,
                        facts.images[0].device);
}

// On success the line is left open, without a newline, for the caller to continue; on failure it
// is ended here.
bool set_up_card_line(Run& run, int16_t devindex) {
    run.con.printf("Card ");
    const auto device = static_cast<uint16_t>(run.cards.DeviceID);
    if (flash_setup(run.flash, device, static_cast<uint16_t>(devindex)) != CardStatus::ok) {
        run.con.printf("%d: cannot be set up\n", devindex + 1);
        return false;
    }
    // Bus in the high byte, device in the next five bits, function in the low three: 0x0158 prints
    // as 01:0B.0.
    const uint16_t at = run.fs.busdevfun;
    run.con.printf("%d (PCI %02X:%02X.%X, %d KB limit)", devindex + 1, at >> 8, (at >> 3) & 0x1F,
                   at & 0x7, run.fs.bios_size);
    return true;
}

// The byte counts half kilobytes, and an odd one gets its .5 as text, without floating point: 65
// prints 32.5 and 64 prints 32.
void print_length_kb(Console& con, uint8_t length_byte) {
    if ((length_byte & 1) != 0) con.printf("%u.5", length_byte / 2u);
    else con.printf("%u", length_byte / 2u);
}

}  // namespace vv
