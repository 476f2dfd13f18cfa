#include "app/log.h"

#include "app/texts.h"
#include "image/given_name.h"
#include "seam/dos_name.h"
#include "ui/format.h"

namespace vv {
namespace {

constexpr const char* kJobNames[] = {"backup", "update", "compare"};

// The card's ROM read now, or nothing.
bool read_rom(Run& run, CardRom* rom) { return read_card_rom(run, false, rom) && rom->read; }

// The size of the file an operation wrote or read; 0 when it is not there.
uint32_t file_bytes(Platform& pf, const char* name) {
    uint32_t size = 0;
    const int handle = name[0] != '\0' ? pf.file_open(name, FileMode::read) : -1;
    if (handle < 0) return 0;
    if (!pf.file_size(handle, &size)) size = 0;
    pf.file_close(handle);
    return size;
}

// A result line's words without its line ends.
size_t result_words(Result result, const Difference* d, char* out, size_t cap) {
    if (result == Result::RES_PASS && d != nullptr) {
        if (d->count == 0) return format(out, cap, "Same!");
        return format(out, cap, text::differs, static_cast<unsigned long>(d->first),
                      static_cast<unsigned long>(d->count));
    }
    const auto k = static_cast<uint8_t>(result);
    size_t n = format(out, cap, "%s", k < sizeof text::result_lines / sizeof text::result_lines[0]
                                           ? text::result_lines[k] : "Fail!");
    while (n > 0 && out[n - 1] == '\n') out[--n] = '\0';
    return n;
}

void write_line(Run& run, const char* line, size_t n) {
    const bool written = run.pf.file_write(run.log, line, n) == n && run.pf.file_commit(run.log);
    if (!written && !run.log_failed) {
        run.log_failed = true;  // said once; the cards' work goes on
        run.con.eprintf("%s could not be written: the log lacks lines from here on\n", run.Log_Name);
    }
}

}  // namespace

bool open_log(Run& run) {
    const char* given = run.options.Log_Param;
    if (given == nullptr) return true;
    const char* why = nullptr;
    if (!copy_name(run.Log_Name, given)) why = "is longer than 39 characters";
    else if (dos_device(run.Log_Name) != nullptr) why = "names a DOS device, not a file";
    else if ((run.log = run.pf.file_open(run.Log_Name, FileMode::append)) < 0) why = "cannot be opened to write";
    if (why == nullptr) return true;
    run.con.printf("%s", text::result_lines[static_cast<uint8_t>(Result::RES_OPEN_FAIL)]);
    if (run.options.Verbose_Mode != 0) run.con.eprintf("The log %s %s: no card was touched\n", given, why);
    return false;
}

void close_log(Run& run) {
    if (run.log < 0) return;
    if (!run.pf.file_close(run.log) && !run.log_failed)
        run.con.eprintf("%s could not be written: the log may lack its last lines\n", run.Log_Name);
    run.log = -1;
}

void log_begin(Run& run, LogBefore* before) {
    before->logged = run.log >= 0;
    if (before->logged) read_rom(run, &before->rom);
}

void log_end(Run& run, const LogBefore& before, Job job, const char* file, Result result,
             const Difference* difference) {
    if (!before.logged) return;
    CardRom after;
    const bool read_after = read_rom(run, &after);
    DateTime now{};
    char line[384];
    size_t n = run.pf.local_time(&now)
                   ? format(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u ", now.year, now.month, now.day,
                            now.hour, now.minute, now.second)
                   : format(line, sizeof line, "date and time unknown ");
    // The version line without its end.
    for (const char* v = text::version; *v != '\r' && *v != '\0' && n + 1 < sizeof line; ++v) line[n++] = *v;
    const uint16_t at = run.fs.busdevfun;
    n += format(line + n, sizeof line - n, "; card %d at PCI %02X:%02X.%X; ", run.cards.Card_Index + 1, at >> 8,
                (at >> 3) & 0x1F, at & 0x7);
    const CardRom& chip = before.rom.chip != nullptr || !read_after ? before.rom : after;
    if (chip.chip != nullptr) n += format(line + n, sizeof line - n, "%s", chip.chip->name);
    else n += format(line + n, sizeof line - n, "unknown chip (ID %02X %02X)", chip.codes & 0xFF, chip.codes >> 8);
    n += format(line + n, sizeof line - n, "; %s %s, %'lu bytes; CRC-32 ", kJobNames[static_cast<uint8_t>(job)], file,
                static_cast<unsigned long>(file_bytes(run.pf, file)));
    if (before.rom.read) n += format(line + n, sizeof line - n, "before %08lX", static_cast<unsigned long>(before.rom.crc));
    else n += format(line + n, sizeof line - n, "before not read");
    if (read_after) n += format(line + n, sizeof line - n, ", after %08lX; ", static_cast<unsigned long>(after.crc));
    else n += format(line + n, sizeof line - n, ", after not read; ");
    n += result_words(result, difference, line + n, sizeof line - n);
    n += format(line + n, sizeof line - n, "\r\n");
    write_line(run, line, n < sizeof line ? n : sizeof line - 1);
}

}  // namespace vv
