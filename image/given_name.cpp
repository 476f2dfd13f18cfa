#include "image/given_name.h"

#include "seam/mem.h"

namespace vv {

bool copy_name(char* name, const char* arg) {
    const size_t len = str_len(arg);
    name[0] = '\0';
    if (len >= static_cast<size_t>(kNameSize)) return false;
    mem_copy(name, arg, len + 1);
    return true;
}

NameAnswer take_name(JobReport& report, Job job, GivenName given, char* name) {
    if (given.text == nullptr) return report.ask_name(job, name);
    if (!given.usable) {
        name[0] = '\0';
        return NameAnswer::unusable;
    }
    return copy_name(name, given.text) ? NameAnswer::given : NameAnswer::unusable;
}

}  // namespace vv
