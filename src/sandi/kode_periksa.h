#pragma once
// The check code both people read aloud to see that they share one handshake.
#include <string>

#include "sandi/kunci.h"

namespace kavra {

// Six decimal digits from the handshake hash, shown as "123 456": the first 8 bytes of `hash` as
// a big-endian unsigned 64-bit number, modulo 1,000,000, zero-padded, a space after the third.
std::string kodePeriksa(const Kunci32& hash);

}  // namespace kavra
