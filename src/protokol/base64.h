#pragma once
// Standard Base64 with padding, through OpenSSL.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dasar/galat.h"
#include "protokol/bita.h"

namespace kavra {

std::string keBase64(std::span<const std::uint8_t> b);
// Refuses every character outside the alphabet (spaces and line breaks too), a length that is
// not a multiple of four and padding anywhere but at the end.
Hasil<Bita> dariBase64Ketat(std::string_view t);

}  // namespace kavra
