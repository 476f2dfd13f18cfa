#include "sim/dos_pc/video.h"

namespace vv::sim::dospc {
namespace {

// The BIOS data area: what a program may read of the display's state.
constexpr uint32_t kBdaMode = 0x449;
constexpr uint32_t kBdaColumns = 0x44A;
constexpr uint32_t kBdaPageSize = 0x44C;
constexpr uint32_t kBdaPageStart = 0x44E;
constexpr uint32_t kBdaCursor = 0x450;  // page 0: column, then row
constexpr uint32_t kBdaCursorShape = 0x460;
constexpr uint32_t kBdaPage = 0x462;
constexpr uint32_t kBdaCrtc = 0x463;
constexpr uint32_t kBdaRows = 0x484;

constexpr uint8_t kModeColourText = 0x03;
constexpr uint16_t kPageSize = kRows * kCols * 2;
constexpr uint16_t kCursorShape = 0x0607;  // the underline of a colour card
constexpr uint16_t kCrtcColour = 0x3D4;
constexpr uint8_t kTabWidth = 8;

}  // namespace

Video::Video(Cpu& cpu) : cpu_(cpu) {
    for (uint32_t k = 0; k < kVideoSize; k += 2) {
        mem_[k] = ' ';
        mem_[k + 1] = 0x07;
    }
    const uint8_t mode = kModeColourText;
    const uint16_t columns = kCols;
    const uint16_t page_size = kPageSize;
    const uint16_t zero = 0;
    const uint16_t shape = kCursorShape;
    const uint16_t crtc = kCrtcColour;
    const uint8_t last_row = kRows - 1;
    cpu_.write(kBdaMode, &mode, 1);
    cpu_.write(kBdaColumns, &columns, 2);
    cpu_.write(kBdaPageSize, &page_size, 2);
    cpu_.write(kBdaPageStart, &zero, 2);
    cpu_.write(kBdaCursor, &zero, 2);
    cpu_.write(kBdaCursorShape, &shape, 2);
    cpu_.write(kBdaPage, &zero, 1);
    cpu_.write(kBdaCrtc, &crtc, 2);
    cpu_.write(kBdaRows, &last_row, 1);
    cpu_.map_device(kVideoBase, kVideoSize, *this);
}

// Page 0 only: the program asks for the active page and gets 0.
void Video::int10(Regs& r) {
    switch (r.ah()) {
    case 0x02:  // set cursor position
        if ((r.ebx >> 8 & 0xFF) != 0) not_provided(0x10, r);
        set_cursor(static_cast<uint8_t>(r.dx() >> 8), static_cast<uint8_t>(r.dx()));
        return;
    case 0x03:  // cursor position and shape
        if ((r.ebx >> 8 & 0xFF) != 0) not_provided(0x10, r);
        r.set_dx(static_cast<uint16_t>(row_ << 8 | col_));
        r.set_cx(kCursorShape);
        return;
    case 0x0E:  // teletype output
        teletype(r.al());
        return;
    case 0x0F:  // video mode, columns, active page
        r.set_ax(static_cast<uint16_t>(kCols << 8 | kModeColourText));
        r.ebx &= 0xFFFF00FFu;
        return;
    default:
        not_provided(0x10, r);
    }
}

void Video::set_cursor(uint8_t row, uint8_t col) {
    row_ = row;
    col_ = col;
    const uint8_t bda[2] = {col, row};
    cpu_.write(kBdaCursor, bda, 2);
    changed_ = true;
}

void Video::console_out(const char* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        const auto c = static_cast<uint8_t>(bytes[k]);
        if (c != '\t') {
            teletype(c);
            continue;
        }
        do teletype(' ');
        while (col_ % kTabWidth != 0);
    }
}

// Only the character changes; the cell keeps its colours.
void Video::teletype(uint8_t c) {
    switch (c) {
    case '\r':
        set_cursor(row_, 0);
        return;
    case '\n':
        line_feed();
        return;
    case '\b':
        if (col_ > 0) set_cursor(row_, static_cast<uint8_t>(col_ - 1));
        return;
    case '\a':
        return;
    default:
        break;
    }
    ch(row_, col_) = c;
    if (col_ + 1 < kCols) {
        set_cursor(row_, static_cast<uint8_t>(col_ + 1));
        return;
    }
    set_cursor(row_, 0);
    line_feed();
}

// Below the last row the screen scrolls up; the new row takes the colours
// of the cell under the cursor.
void Video::line_feed() {
    if (row_ + 1 < kRows) {
        set_cursor(static_cast<uint8_t>(row_ + 1), col_);
        return;
    }
    const uint8_t fill = attr(kRows - 1, col_);
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            ch(r, c) = ch(r + 1, c);
            attr(r, c) = attr(r + 1, c);
        }
    for (int c = 0; c < kCols; ++c) {
        ch(kRows - 1, c) = ' ';
        attr(kRows - 1, c) = fill;
    }
    changed_ = true;
}

Screen Video::screen() const {
    Screen s{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const size_t at = static_cast<size_t>(r * kCols + c) * 2;
            s.cells[r][c] = Cell{mem_[at], mem_[at + 1]};
        }
    s.cursor_row = row_ + 1;
    s.cursor_col = col_ + 1;
    return s;
}

bool Video::take_change() {
    if (!drawn_ || !changed_) return false;
    changed_ = false;
    return true;
}

uint64_t Video::read(uint64_t offset, unsigned size) {
    uint64_t value = 0;
    for (unsigned k = 0; k < size && offset + k < kVideoSize; ++k)
        value |= static_cast<uint64_t>(mem_[offset + k]) << (8 * k);
    return value;
}

void Video::write(uint64_t offset, unsigned size, uint64_t value) {
    for (unsigned k = 0; k < size && offset + k < kVideoSize; ++k)
        mem_[offset + k] = static_cast<uint8_t>(value >> (8 * k));
    drawn_ = true;
    changed_ = true;
}

}  // namespace vv::sim::dospc
