// What a backup, an update or a comparison tells the user and asks of the
// user. The program's interactive form draws the boxes and reads the keys;
// its batch form answers without a screen. The operations never know which
// one they have.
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

class JobReport {
public:
    // The file name for a job, into a buffer of kNameSize characters.
    virtual NameAnswer ask_name(Job job, char* name) = 0;
    // The diskette is not usable as it is: true to probe it again.
    virtual bool retry_disk(DiskPrompt prompt) = 0;
    // The job reaches the card, then finishes one step after another.
    virtual void begin_wait(Job job) = 0;
    // The job's image file, `bytes` long, cannot be held in memory: the job
    // ends before the card is touched.
    virtual void no_memory(Job job, uint32_t bytes) = 0;
    // `name` opens DOS's `device`, not a file: the job ends before anything
    // is opened.
    virtual void device_name(Job job, const char* name, const char* device) = 0;
    virtual void step(Job job) = 0;

protected:
    ~JobReport() = default;
};

}  // namespace vv
