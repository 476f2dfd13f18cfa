#include "discovery/cardexist.h"

#include "flash/flashsub.h"

namespace vv {
namespace {

// Counts the cards of one model, up to the first index not found. Each
// card found is set up in turn, so the last one stays selected.
// Stops at the first index that is not a usable card; `stop` is its status.
int16_t count_cards(Flash fl, uint16_t device, CardStatus* stop) {
    int16_t num = 0;
    CardStatus status = CardStatus::ok;
    while (num < kMaxCards &&
           (status = flash_setup(fl, device, static_cast<uint16_t>(num))) == CardStatus::ok)
        ++num;
    *stop = status;
    return num;
}

}  // namespace

CardSearch CARDEXIST(Flash fl, Report& report, Cards& cards) {
    int16_t NUM = 0;
    for (uint16_t device = kDeviceK4; device <= kDeviceK6; device += 2) {
        CardStatus stop = CardStatus::ok;
        const int16_t num = count_cards(fl, device, &stop);
        // Not "no card": nothing could be looked for.
        if (stop == CardStatus::no_pci_bios) {
            report.no_pci_bios();
            return CardSearch::none;
        }
        // A card is there, but what it would have answered is unknown.
        if (stop != CardStatus::ok && fl.fs.failed_register != kNoRegister) {
            report.config_failed(fl.fs.failed_register, fl.fs.failed_write);
            return CardSearch::setup_failed;
        }
        // A card is there but cannot be used; counting past it would shift
        // the indexes of the cards after it, so the run ends here.
        if (stop == CardStatus::unusable_io_base) {
            report.no_io_ports();
            return CardSearch::none;
        }
        if (stop == CardStatus::window_unassigned || stop == CardStatus::decoding_off) {
            report.unconfigured(stop == CardStatus::window_unassigned ? Unconfigured::no_window
                                                                      : Unconfigured::decoding_off);
            return CardSearch::none;
        }
        // Another run works on it: its commands and ours would interleave.
        if (stop == CardStatus::in_use) {
            const uint16_t at = fl.fs.in_use_at;
            report.card_in_use(static_cast<int16_t>(num + 1), at, fl.pf.card_holder(at));
            return CardSearch::none;
        }
        if (NUM != 0 && num != 0) {
            report.both_models();
            return CardSearch::none;
        }
        if (num != 0) {
            cards.DeviceID = static_cast<int16_t>(device);
            NUM = num;
        }
    }
    if (NUM == 0) {
        report.no_card();
        return CardSearch::none;
    }
    cards.DeviceCount = NUM;
    cards.Card_Index = 0;

    const int16_t chosen = report.choose_card(NUM);
    if (chosen == kAllCards) return CardSearch::ready;
    if (chosen < 0 || chosen >= NUM) return CardSearch::none;
    cards.Card_Index = chosen;
    // Set up again, though it may be the last one counted: the card in use
    // is always the one set up last.
    if (flash_setup(fl, static_cast<uint16_t>(cards.DeviceID), static_cast<uint16_t>(chosen)) != CardStatus::ok &&
        fl.fs.failed_register != kNoRegister) {
        report.config_failed(fl.fs.failed_register, fl.fs.failed_write);
        return CardSearch::setup_failed;
    }
    return CardSearch::ready;
}

}  // namespace vv
