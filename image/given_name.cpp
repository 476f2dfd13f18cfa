#include "image/given_name.h"

#include "seam/dos_name.h"
#include "seam/mem.h"

namespace vv {

bool copy_name(char* name, const char* arg) {
    const size_t len = str_len(arg);
    name[0] = '\0';
    if (len >= static_cast<size_t>(kNameSize)) return false;
    mem_copy(name, arg, len + 1);
    return true;
}

namespace {

NameAnswer given_or_asked(JobReport& report, Job job, GivenName given, char* name) {
    if (given.text == nullptr) return report.ask_name(job, name);
    if (!given.usable) {
        name[0] = '\0';
        return NameAnswer::unusable;
    }
    return copy_name(name, given.text) ? NameAnswer::given : NameAnswer::unusable;
}

}  // namespace

// A device's name would back up into nothing, or read an image from the
// keyboard or a port: whatever the platform does with it, it is no file.
NameAnswer take_name(JobReport& report, Job job, GivenName given, char* name) {
    const NameAnswer answer = given_or_asked(report, job, given, name);
    if (answer != NameAnswer::given) return answer;
    const char* device = dos_device(name);
    if (device == nullptr) return answer;
    report.device_name(job, name, device);
    return NameAnswer::unusable;
}

}  // namespace vv
