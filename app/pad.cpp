/*
 * Pads one image into a new file and turns every outcome into an exit code. Both names are checked
 * before a file is touched, then the input is examined, and only an image that zero bytes can
 * complete reaches pad_image. A general result line goes to standard output and the particular
 * reason to standard error. In JSON mode the exit code is turned back into a Result for the
 * record.
 */
#include "app/pad.h"

#include "app/exit_codes.h"
#include "app/json_report.h"
#include "app/texts.h"
#include "image/given_name.h"
#include "image/pad.h"
#include "seam/dos_name.h"

namespace vv {
namespace {

constexpr char kOpenFail = exit_code(Result::RES_OPEN_FAIL);

// A name given to /p as it can be opened, or the line that says why not.
bool usable_name(Run& run, const char* arg, char* name) {
    // A name that does not fit is refused before the device check, which works on the copy in
    // name.
    if (!copy_name(name, arg)) {
        run.con.printf("Fail: Error opening file!\n");
        run.con.eprintf(text::name_too_long, arg, kNameSize - 1);
        return false;
    }
    const char* device = dos_device(name);
    if (device == nullptr) return true;
    run.con.printf("Fail: Error opening file!\n");
    run.con.eprintf(text::batch_device_name, name, device);
    return false;
}

// Each reason continues the line begun here with the name and size, so a new PadRefusal needs its
// own ending and newline.
char refuse(Run& run, const char* in, const ImageFacts& f, PadRefusal why) {
    run.con.printf("Fail: Invalid file!\n");
    run.con.eprintf("%s is %'lu bytes: ", in, static_cast<unsigned long>(f.size));
    switch (why) {
    case PadRefusal::too_large: run.con.eprintf("larger than the 128 KB chip\n"); break;
    case PadRefusal::unreadable: run.con.eprintf("it could not be read to its end\n"); break;
    case PadRefusal::no_signature:
        run.con.eprintf("it begins %02X %02X, not the signature 55 AA\n", f.head[0], f.head[1]);
        break;
    case PadRefusal::bad_sum:
        // Zero bytes add nothing to a sum: a file summing to 0x12 still sums to 0x12 once padded.
        run.con.eprintf("its own bytes sum to 0x%02X, not 0: zero bytes cannot mend that, and no "
                        "sum is made up\n",
                        f.file_sum);
        break;
    case PadRefusal::none: break;
    }
    return exit_code(Result::RES_INVALID_FILE);
}

char pad_task(Run& run) {
    char in[kNameSize];
    char out[kNameSize];
    // The first bad name ends the task, so one run reports one name.
    if (!usable_name(run, run.options.Pad_In, in) || !usable_name(run, run.options.Pad_Out, out))
        return kOpenFail;
    ImageFacts facts;
    const Result read = examine_file(run.pf, in, &facts);
    if (read == Result::RES_PASS) {
        const PadRefusal why = pad_refusal(facts);
        if (why != PadRefusal::none) return refuse(run, in, facts, why);
    }
    // The output is written only after a full read; a read that failed for another reason than
    // opening counts as lack of memory.
    const PadEnd end = read == Result::RES_PASS ? pad_image(run.pf, in, out, facts)
                       : read == Result::RES_OPEN_FAIL ? PadEnd::in_unreadable
                                                        : PadEnd::no_memory;
    if (end == PadEnd::no_memory) {
        run.con.printf("Fail: Lowlevel hardware error!\n");
        return exit_code(Result::RES_HW_ERROR);
    }
    if (end != PadEnd::padded) {
        run.con.printf("Fail: Error opening file!\n");
        if (end == PadEnd::out_exists) run.con.eprintf("%s exists: /p writes a new file only\n", out);
        if (end == PadEnd::out_failed) run.con.eprintf("%s could not be written; it is not left\n", out);
        return kOpenFail;
    }
    // 20,000 bytes take two 16 KB blocks: 32,768 bytes, so 12,768 zero bytes and 32 KB.
    const uint32_t padded = padded_blocks(facts.size) * kBlockSize;
    run.con.printf("Padded %s (%'lu bytes) with %'lu zero bytes into %s (%lu KB)\n", in,
                   static_cast<unsigned long>(facts.size),
                   static_cast<unsigned long>(padded - facts.size), out,
                   static_cast<unsigned long>(padded / 1024));
    return kExitDone;
}

}  // namespace

char pad_image_file(Run& run) {
    const char code = pad_task(run);
    // Exit codes are the Result plus one, except that success is 0 and has to be mapped by itself.
    if (run.options.Json_Mode != 0)
        json_result(run, JsonResult{.operation = "pad", .file = run.options.Pad_In,
                                    .result = code == kExitDone ? Result::RES_PASS : static_cast<Result>(code - 1), .output = run.options.Pad_Out});
    return code;
}

}  // namespace vv
