// The file name an operation is given: a batch run's, from its command
// line, or none, and the user is asked for one through the report.
#pragma once
#include "image/job_report.h"

namespace vv {

struct GivenName {
    const char* text = nullptr;  // nullptr: ask the user
    // False for a name that must not be opened (made too long by its card
    // number): refused before any check, as one too long for kNameSize is.
    bool usable = true;
};

// `arg` into `name` (kNameSize) when it fits; false (and an empty name)
// when it does not: a cut name may be another file.
bool copy_name(char* name, const char* arg);

// The name for `job` into `name`: the given one, or the user's answer.
NameAnswer take_name(JobReport& report, Job job, GivenName given, char* name);

}  // namespace vv
