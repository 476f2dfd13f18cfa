#include "app/batch_report.h"

#include "app/texts.h"
#include "ui/format.h"

namespace vv {

// A listing always says why it lists nothing; an examination needs no card.
void BatchReport::verbose_line(const char* line) {
    const bool wanted = task_ == Task::list ||
                        (options_.Verbose_Mode != 0 && task_ != Task::examine);
    if (wanted) con_.printf("%s", line);
}

void BatchReport::no_card() { verbose_line(text::batch_no_card); }

void BatchReport::no_pci_bios() { verbose_line(text::batch_no_pci_bios); }

void BatchReport::no_io_ports() { verbose_line(text::batch_no_io_ports); }

void BatchReport::unconfigured(Unconfigured what) {
    verbose_line(what == Unconfigured::no_window ? text::batch_no_window : text::batch_decoding_off);
}

void BatchReport::card_in_use(int16_t card, uint16_t location, uint32_t holder) {
    char line[96];
    const unsigned bus = location >> 8, dev = (location >> 3) & 0x1F, fn = location & 0x7;
    if (holder != 0)
        format(line, sizeof line, text::batch_in_use, card, bus, dev, fn,
               static_cast<unsigned long>(holder));
    else
        format(line, sizeof line, text::batch_in_use_unknown, card, bus, dev, fn);
    verbose_line(line);
}

void BatchReport::both_models() {
    both_models_ = true;
    con_.printf("%s", text::both_models);
}

void BatchReport::config_failed(uint16_t reg, bool write) {
    char line[64];
    format(line, sizeof line, text::batch_config_failed, reg, write ? "written" : "read");
    verbose_line(line);
}

int16_t BatchReport::choose_card(int16_t) { return kAllCards; }

// No one waits at a batch run to press ESC.
void BatchReport::unknown_chip() { verbose_line(text::batch_unknown_chip); }

// A batch run gives each operation its name from the command line; no one
// is there to be asked for another.
NameAnswer BatchReport::ask_name(Job, char* name) {
    name[0] = '\0';
    return NameAnswer::unusable;
}

// Nobody can insert a diskette or slide its tab: the run fails instead.
bool BatchReport::retry_disk(DiskPrompt) { return false; }

void BatchReport::begin_wait(Job) {}

void BatchReport::step(Job) {}

// Told with the result's line, as a refusal's reason is.
void BatchReport::no_memory(Job, uint32_t bytes) { image_without_memory_ = bytes; }

void BatchReport::device_name(Job, const char*, const char* device) { device_refused_ = device; }

}  // namespace vv
