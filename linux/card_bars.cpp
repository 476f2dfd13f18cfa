/*
 * Checks each BAR in two views: what the kernel recorded in PciDevice and the raw register word
 * the caller passes in. The tests go from a dead register, through a missing range, to a
 * disagreement between the views, so the message names the nearest cause. Every failed test ends
 * in refuse, which throws, so a later test can rely on the earlier ones.
 */
#include "linux/card_bars.h"

#include <cstdio>
#include <string>

#include "flash/flashsub.h"
#include "linux/error.h"

namespace vv::lnx {
namespace {

constexpr uint64_t kIoFlag = 0x1;
constexpr uint64_t kIoPorts = 0x20;
// The low bits of a BAR are flags, two for I/O and four for memory: 0xE001 is base 0xE000.
constexpr uint64_t kIoAddress = ~uint64_t{0x3};
constexpr uint64_t kMemAddress = ~uint64_t{0xF};

std::string hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

[[noreturn]] void refuse(const PciDevice& card, const std::string& what) {
    throw PlatformError("the card at " + card.name() + " " + what);
}

// What a firmware that assigned nothing leaves; the fix is the same for both.
constexpr const char* kAssignHint =
    ": the firmware gave it none (turn on PCI resource assignment in the BIOS set-up, or boot "
    "with pci=realloc)";

}  // namespace

uint16_t checked_io_base(const PciDevice& card, uint32_t config_bar4) {
    // Comes first: all ones would otherwise be taken below for a rewritten register.
    if (config_bar4 == 0xFFFFFFFF)
        refuse(card, "reads all ones at its I/O base register (BAR4): it does not answer");
    const uint64_t base = card.bar4 & kIoAddress;
    if ((card.bar4 & kIoFlag) == 0 || base == 0)
        refuse(card, "has no I/O ports (BAR4 " + hex(config_bar4, 8) + ")" + kAssignHint);
    // A size of 0 skips this test rather than failing it.
    if (card.bar4_size != 0 && card.bar4_size < kIoPorts)
        refuse(card, "has only " + std::to_string(card.bar4_size) +
                         " I/O ports at BAR4, not 32: this is not a Quarn 66 card as expected");
    // The range test stands before the cast, which would turn 0x1E000 into 0xE000.
    if (base > 0xFFFF || !io_base_usable(static_cast<uint16_t>(base)))
        refuse(card, "has its I/O ports at " + hex(base, 4) + ", where they do not fit below 0x10000");
    if ((config_bar4 & kIoAddress) != base)
        refuse(card, "holds I/O base " + hex(config_bar4 & kIoAddress, 4) +
                         " in BAR4, but the kernel placed its ports at " + hex(base, 4) +
                         ": something rewrote the register; reboot before flashing");
    return static_cast<uint16_t>(base);
}

void check_window_bar(const PciDevice& card, uint32_t config_bar5) {
    if (config_bar5 == 0xFFFFFFFF)
        refuse(card, "reads all ones at its window register (BAR5): it does not answer");
    const uint64_t base = card.bar5 & kMemAddress;
    if ((card.bar5 & kIoFlag) != 0 || base == 0)
        refuse(card, "has no memory window (BAR5 " + hex(config_bar5, 8) + ")" + kAssignHint);
    // The register word has 32 bits, so a window the kernel placed above 4 GB never matches and is
    // refused.
    if ((config_bar5 & kMemAddress) != base)
        refuse(card, "holds window " + hex(config_bar5 & kMemAddress, 8) +
                         " in BAR5, but the kernel placed it at " + hex(base, 8) +
                         ": something rewrote the register; reboot before flashing");
}

}  // namespace vv::lnx
