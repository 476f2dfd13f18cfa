// The address line A20: switched on for the flat window, checked, and put
// back at the end as it was found.
#pragma once
#include <cstdint>

namespace vv::dos {

// How A20 came on, so that it goes off the same way.
enum class A20Means : uint8_t { found_on, keyboard, xms, bios, port92, none };

// The keyboard controller first; if A20 is still off, the XMS driver's local
// enable, INT 15h AX=2401h and port 92h in turn. A20Means::none: still off.
A20Means a20_enable();
// Switches A20 off again by the means that switched it on.
void a20_restore(A20Means means);
// Compares 0000:0500 with FFFF:0510, the same byte when the line is held low.
bool a20_is_on();

}  // namespace vv::dos

extern "C" {
// dos/unreal.S: the keyboard controller's output port, written with
// command D1h and followed by the null command FFh.
void a20_keyboard(uint32_t output_port);
}
