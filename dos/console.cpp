// The text screen, the keyboard, standard output and standard error.
#include "dos/far.h"
#include "dos/platform.h"

namespace vv::dos {
namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kPageStart = 0x004E;  // offset of the active page in video memory

constexpr uint8_t kMonoMode = 0x07;
constexpr uint16_t kMonoSeg = 0xB000;
constexpr uint16_t kColourSeg = 0xB800;

constexpr uint16_t kStdout = 1;
constexpr uint16_t kStderr = 2;
constexpr uint16_t kDeviceBit = 0x0080;   // IOCTL 4400h: a character device
constexpr uint16_t kConsoleOut = 0x0002;  // ... and the console output device

}  // namespace

DosPlatform::DosPlatform() {
    IntRegs r = regs();
    r.eax = 0x0F00;  // video mode, columns, active page
    vv_int10(&r);
    const uint8_t mode = static_cast<uint8_t>(r.eax & 0x7F);
    const uint8_t columns = r.ah();
    video_seg_ = mode == kMonoMode ? kMonoSeg : kColourSeg;
    video_stride_ = static_cast<uint16_t>((columns != 0 ? columns : kCols) * 2);
    video_page_ = static_cast<uint8_t>(r.ebx >> 8);
    video_page_off_ = far_peek16(kBiosData, kPageStart);
}

// From the first clear on, the cell screen is the screen: the first call
// draws every cell, later calls only the cells that changed, in the rows
// the console wrote. Video memory itself is the record of what is shown
// (read a row at a time): a copy of it would take 4,000 bytes of the
// program's data segment.
void DosPlatform::present(const Screen& screen) {
    const int columns = video_stride_ / 2 < kCols ? video_stride_ / 2 : kCols;
    uint16_t shown[kCols];
    for (int row = 0; row < kRows; ++row) {
        if (presented_ && (screen.changed_rows & (1u << row)) == 0) continue;
        const uint16_t line = static_cast<uint16_t>(video_page_off_ + row * video_stride_);
        if (presented_) far_read16s(video_seg_, line, shown, static_cast<uint16_t>(columns));
        for (int col = 0; col < columns; ++col) {
            const Cell cell = screen.cells[row][col];
            const auto word = static_cast<uint16_t>(cell.attr << 8 | cell.ch);
            if (presented_ && shown[col] == word) continue;
            far_poke16(video_seg_, static_cast<uint16_t>(line + col * 2), word);
        }
    }
    if (!presented_ || screen.cursor_row != shown_row_ || screen.cursor_col != shown_col_)
        set_cursor(screen.cursor_row, screen.cursor_col);
    presented_ = true;
}

void DosPlatform::set_cursor(int row, int col) {
    shown_row_ = row;
    shown_col_ = col;
    IntRegs r = regs();
    r.eax = 0x0200;
    r.ebx = static_cast<uint32_t>(video_page_) << 8;
    r.edx = static_cast<uint32_t>(row - 1) << 8 | static_cast<uint8_t>(col - 1);
    vv_int10(&r);
}

uint16_t DosPlatform::read_key(const Screen& /*screen*/, KeyWait /*kind*/) {
    IntRegs r = regs();
    r.eax = 0x0000;  // wait for a key: scan code in AH, character in AL
    vv_int16(&r);
    return r.ax();
}

// Before the first clear the console is a plain stream and DOS shows it.
// After it the cell screen shows every character; standard output then
// still goes to DOS when it is redirected, so that a file gets it too.
void DosPlatform::write_stdout(const char* bytes, size_t size) {
    if (size == 0) return;
    if (presented_ && stdout_is_console()) return;
    write_handle(kStdout, bytes, size);
}

// DOS keeps standard error on the console: once the cell screen is up, a
// line there would only spoil it.
void DosPlatform::write_stderr(const char* bytes, size_t size) {
    if (size == 0 || presented_) return;
    write_handle(kStderr, bytes, size);
}

void DosPlatform::write_handle(uint16_t handle, const char* bytes, size_t size) {
    IntRegs r = regs();
    const FarPtr p = far_from(bytes);
    r.eax = 0x4000;
    r.ebx = handle;
    r.ecx = size;
    r.ds = p.seg;
    r.edx = p.off;
    vv_int21(&r);
}

bool DosPlatform::stdout_is_console() {
    if (stdout_console_ == Tri::unknown) {
        IntRegs r = regs();
        r.eax = 0x4400;  // IOCTL: device information
        r.ebx = kStdout;
        vv_int21(&r);
        const bool console = !r.carry() && (r.edx & kDeviceBit) != 0 && (r.edx & kConsoleOut) != 0;
        stdout_console_ = console ? Tri::yes : Tri::no;
    }
    return stdout_console_ == Tri::yes;
}

// Nothing can end the program while a chip is written: Ctrl-C and
// Ctrl-Break are ignored for the whole run (crt0), and keys are read only
// when the program asks for them.
void DosPlatform::flash_busy(bool /*busy*/) {}

}  // namespace vv::dos
