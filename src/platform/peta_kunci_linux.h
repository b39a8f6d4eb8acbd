#pragma once
// The Linux key table: wire codes (Windows virtual-key codes) to keysyms, and to evdev key codes
// for hosts that take keys by position.
#include <cstdint>

namespace kavra {

// The keysym a wire code types on a Linux host (16 Shift, 17 Control, 18 Alt, 91 and 92 Super);
// 0 for a code that injects nothing.
std::uint32_t keysymDariWire(int wire);

// The evdev key code (linux/input-event-codes.h) of a wire code's key on a US layout; 0 for a code
// that injects nothing. Letters and digits name the key, not the character it types.
int kodeEvdevDariWire(int wire);

}  // namespace kavra
