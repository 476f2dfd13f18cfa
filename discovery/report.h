// What finding the cards and their chip tells the user and asks of the
// user. The program's interactive form draws the boxes and reads the keys;
// its batch form answers without a screen.
#pragma once
#include <cstdint>

namespace vv {

// choose_card's answer in batch mode: every card, none of them chosen.
constexpr int16_t kAllCards = -2;
// choose_card's answer when the user leaves.
constexpr int16_t kNoCard = -1;

// What a card the firmware left unconfigured lacks.
enum class Unconfigured : uint8_t {
    no_window,     // its window register holds no address
    decoding_off,  // its command register has memory or I/O decoding off
};

class Report {
public:
    virtual void no_card() = 0;
    // No card can be looked for: the PC has no PCI BIOS.
    virtual void no_pci_bios() = 0;
    // A card was found whose I/O base holds no address its ports can have
    // (unassigned, or all ones): nothing can be sent to it.
    virtual void no_io_ports() = 0;
    // A card was found that the firmware left unconfigured: nothing was
    // read from its window or written to it.
    virtual void unconfigured(Unconfigured what) = 0;
    // Another run works on card `card` (1-based among its model) at PCI
    // `location`; `holder` is its process, 0 when not known.
    virtual void card_in_use(int16_t card, uint16_t location, uint32_t holder) = 0;
    // Both card models in one machine: the run cannot go on.
    virtual void both_models() = 0;
    // A card's configuration register `reg` could not be read (or written):
    // the card cannot be used, the run ends with a hardware error.
    virtual void config_failed(uint16_t reg, bool write) = 0;
    // The 0-based card to work on among `count` (at least 1), kNoCard or
    // kAllCards.
    virtual int16_t choose_card(int16_t count) = 0;
    virtual void unknown_chip() = 0;

protected:
    ~Report() = default;
};

}  // namespace vv
