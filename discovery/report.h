// What the operations tell the user and ask of the user. The program's
// interactive form draws the boxes and reads the keys; its batch form
// answers without a screen. The operations never know which one they have.
#pragma once
#include <cstdint>

namespace vv {

constexpr int kNameSize = 40;  // char[40] names: 39 characters and the NUL

// compare reads the image as update does and writes nothing.
enum class Job : uint8_t { backup, update, compare };

enum class NameAnswer : uint8_t {
    given,      // the name stands in the buffer
    cancelled,  // the user left (ESC)
    unusable,   // no name that may be opened: refuse it before any check
};

enum class DiskPrompt : uint8_t { write_protected, insert };

// choose_card's answer in batch mode: every card, none of them chosen.
constexpr int16_t kAllCards = -2;
// choose_card's answer when the user leaves.
constexpr int16_t kNoCard = -1;

class Report {
public:
    virtual void no_card() = 0;
    // No card can be looked for: the PC has no PCI BIOS.
    virtual void no_pci_bios() = 0;
    // A card was found whose I/O base holds no address its ports can have
    // (unassigned, or all ones): nothing can be sent to it.
    virtual void no_io_ports() = 0;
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

    // The file name for a job, into a buffer of kNameSize characters.
    virtual NameAnswer ask_name(Job job, char* name) = 0;
    // The diskette is not usable as it is: true to probe it again.
    virtual bool retry_disk(DiskPrompt prompt) = 0;
    // The job reaches the card, then finishes one step after another.
    virtual void begin_wait(Job job) = 0;
    // The job's image file, `bytes` long, cannot be held in memory: the job
    // ends before the card is touched.
    virtual void no_memory(Job job, uint32_t bytes) = 0;
    virtual void step(Job job) = 0;

protected:
    ~Report() = default;
};

}  // namespace vv
