// The address line A20: switched on for the flat window, checked, and put
// back at the end as it was found.
#pragma once
#include <cstdint>

namespace vv::dos {

// How A20 came on, so that it goes off the same way.
enum class A20Means : uint8_t { found_on, keyboard, xms, bios, port92, none };

// Nothing when A20 is on already; else the keyboard controller's output
// port, the XMS driver's local enable, INT 15h AX=2401h and port 92h in
// turn. A20Means::none: still off, with every attempt undone.
A20Means a20_enable();
// Puts back what the means that switched A20 on changed, as it was found.
void a20_restore(A20Means means);
// Compares 0000:0500 with FFFF:0510, the same byte when the line is held low.
bool a20_is_on();

}  // namespace vv::dos
