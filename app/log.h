// /o: a line in the log file for every backup, update and comparison, with
// the card's ROM before and after, appended as it happens.
#pragma once
#include "app/card_rom.h"
#include "app/state.h"
#include "image/compare.h"

namespace vv {

// Opens the log named by /o, when given, to write after its end, before
// any card is touched. False: it cannot be written, and the run ends
// (the first line says so, the reason follows on standard error under /v).
bool open_log(Run& run);
void close_log(Run& run);

// The card set up as an operation found it.
struct LogBefore {
    bool logged = false;  // no log: nothing read, nothing written
    CardRom rom;
};
// Reads the card's chip and ROM when a log is open.
void log_begin(Run& run, LogBefore* before);
// The operation's line: `file` the backup written or the image read,
// `difference` a comparison's.
void log_end(Run& run, const LogBefore& before, Job job, const char* file, Result result,
             const Difference* difference);

}  // namespace vv
