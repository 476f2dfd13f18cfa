// The operations' news as the full-screen program shows it: boxes, prompts
// that wait for a key, the wait box and its marks.
#pragma once
#include "discovery/report.h"
#include "image/job_report.h"
#include "ui/console.h"

namespace vv {

class InteractiveReport final : public Report, public JobReport {
public:
    explicit InteractiveReport(Console& con) : con_(con) {}

    void no_card() override;
    void no_pci_bios() override;
    void no_io_ports() override;
    void unconfigured(Unconfigured what) override;
    void card_in_use(int16_t card, uint16_t location, uint32_t holder) override;
    void both_models() override;
    void config_failed(uint16_t reg, bool write) override;
    int16_t choose_card(int16_t count) override;
    void unknown_chip() override;
    NameAnswer ask_name(Job job, char* name) override;
    bool retry_disk(DiskPrompt prompt) override;
    void begin_wait(Job job) override;
    void no_memory(Job job, uint32_t bytes) override;
    void device_name(Job job, const char* name, const char* device) override;
    void step(Job job) override;

private:
    Console& con_;
};

}  // namespace vv
