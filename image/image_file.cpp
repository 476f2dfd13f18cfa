#include "image/image_file.h"

#include "image/diskcheck.h"
#include "image/romimage.h"

namespace vv {

Result open_image_file(Flash fl, Report& report, Job job, char* name, uint8_t* block, int* fin,
                       uint32_t* blocks) {
    Platform& pf = fl.pf;
    const Result ready = name_and_diskette(pf, report, job, name, true, block);
    if (ready != Result::RES_PASS) return ready;
    *fin = pf.file_open(name, FileMode::read);
    if (*fin < 0) return Result::RES_OPEN_FAIL;
    uint32_t S = 0;
    if (!pf.file_size(*fin, &S)) return Result::RES_OPEN_FAIL;
    if (CHECK_IMAGE(pf, fl.fs.bios_size, *fin, S, block, blocks) != Result::RES_PASS)
        return Result::RES_INVALID_FILE;
    return Result::RES_PASS;
}

}  // namespace vv
