#include "image/image_file.h"

#include "image/diskcheck.h"

namespace vv {

Result open_image_file(Flash fl, JobReport& report, Job job, GivenName given, char* name,
                       uint8_t* scratch, HeldImage* image) {
    Platform& pf = fl.pf;
    const Result ready = name_and_diskette(pf, report, job, given, name, true, scratch);
    if (ready != Result::RES_PASS) return ready;
    const int fin = pf.file_open(name, FileMode::read);
    if (fin < 0) return Result::RES_OPEN_FAIL;
    uint32_t S = 0;
    Result result = Result::RES_OPEN_FAIL;
    if (pf.file_size(fin, &S)) result = CHECK_IMAGE(pf, fl.fs.bios_size, fin, S, image);
    pf.file_close(fin);
    if (result == Result::RES_HW_ERROR) report.no_memory(job, S);
    return result;
}

}  // namespace vv
