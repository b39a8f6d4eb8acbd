#pragma once
// Bytes from the operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kavra {

// Fills `keluar` with random bytes; blocks only until the kernel's pool is seeded.
void acakIsi(std::span<std::uint8_t> keluar);

// `n` random bytes as 2n lower-case hexadecimal digits, high nibble first.
std::string acakHeks(std::size_t n);

}  // namespace kavra
