#include "app/batch_report.h"

#include "app/state.h"
#include "app/texts.h"
#include "seam/mem.h"

namespace vv {

void BatchReport::verbose_line(const char* line) {
    if (run_.Verbose_Mode != 0) con_.printf("%s", line);
}

void BatchReport::no_card() { verbose_line(text::batch_no_card); }

void BatchReport::no_pci_bios() { verbose_line(text::batch_no_pci_bios); }

void BatchReport::no_io_ports() { verbose_line(text::batch_no_io_ports); }

void BatchReport::both_models() { con_.printf("%s", text::both_models); }

int16_t BatchReport::choose_card(int16_t) { return kAllCards; }

// No one waits at a batch run to press ESC.
void BatchReport::unknown_chip() { verbose_line(text::batch_unknown_chip); }

NameAnswer BatchReport::ask_name(Job, char* name) {
    mem_copy(name, run_.Param_Name, kNameSize);
    return run_.Param_Name_Overlong != nullptr ? NameAnswer::unusable : NameAnswer::given;
}

// Nobody can insert a diskette or slide its tab: the run fails instead.
bool BatchReport::retry_disk(DiskPrompt) { return false; }

void BatchReport::begin_wait(Job) {}

void BatchReport::step(Job) {}

}  // namespace vv
