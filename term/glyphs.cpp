#include "term/glyphs.h"

#include <array>

namespace vv::term {
namespace {

struct StandIn {
    uint8_t cp437;
    char acs;
};

// List a byte once only: make_table would let a later entry replace an earlier one.
constexpr StandIn kStandIns[] = {
    // Shades and blocks.
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'},
    {0xDE, '0'}, {0xDF, '0'}, {0xFE, '0'},
    // Box drawing, single, double and mixed, by shape.
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'}, {0xB8, 'k'},
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},
    // Symbols the VT100 set has.
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'}, {0xF3, 'y'},
    {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'}, {0x18, '-'}, {0x19, '.'},
    {0x1A, '+'}, {0x1B, ','},
};

constexpr std::array<char, 256> make_table() {
    std::array<char, 256> t{};
    for (const StandIn& s : kStandIns) t[s.cp437] = s.acs;
    return t;
}

constexpr std::array<char, 256> kTable = make_table();

}  // namespace

// No range check is needed, as a uint8_t cannot exceed the table's last index, 255.
char line_drawing_for(uint8_t cp437) { return kTable[cp437]; }

}  // namespace vv::term
