#pragma once
// The key table: wire codes (Windows virtual-key codes) to host key codes, and the modifier bit
// each modifier key changes.
#include <cstdint>

namespace kavra {

// The host key code for a wire code, or -1 when the code injects nothing.
int kodeHostDariWire(int wire);

// The modifier bit a wire key sets while held (16 Shift, 17 Perintah, 18 Opsi, 91 and 92
// Kontrol); 0 for every other key.
std::uint64_t bitModifierWire(int wire);

}  // namespace kavra
