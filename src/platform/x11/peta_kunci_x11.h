#pragma once
// The Linux key table: wire codes (Windows virtual-key codes) to X keysyms.
#include <cstdint>

namespace kavra {

// The keysym a wire code types on a Linux host (16 Shift, 17 Control, 18 Alt, 91 and 92 Super);
// 0 for a code that injects nothing.
std::uint32_t keysymDariWire(int wire);

}  // namespace kavra
