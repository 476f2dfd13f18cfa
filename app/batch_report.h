// The operations' news in a batch run: no screen and no key, at most one
// line with "/v"; the file name is the one of "/f".
#pragma once
#include "app/options.h"
#include "app/switches.h"
#include "discovery/report.h"
#include "image/job_report.h"
#include "ui/console.h"

namespace vv {

class BatchReport final : public Report, public JobReport {
public:
    // Which lines it says follows from the command line and the run's task,
    // as they stand when a line comes.
    BatchReport(const Options& options, const Task& task, Console& con)
        : options_(options), task_(task), con_(con) {}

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

    // The size of the image that could not be held in memory, 0 when none.
    uint32_t image_without_memory() const { return image_without_memory_; }
    // The device whose name a job was refused, nullptr when none.
    const char* device_refused() const { return device_refused_; }
    // The run met both card models: no card can be chosen.
    bool saw_both_models() const { return both_models_; }

private:
    void verbose_line(const char* line);

    const Options& options_;
    const Task& task_;
    Console& con_;
    bool both_models_ = false;
    uint32_t image_without_memory_ = 0;
    const char* device_refused_ = nullptr;
};

}  // namespace vv
