#pragma once
// Outside texts (computer names, reasons that quote a peer's bytes) as the relay logs them: cut
// to a short length with a marker, so one client cannot grow the log by what it sends.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavra {

inline constexpr std::size_t kPanjangLog = 64;

// `s` cut to at most `maks` bytes (never inside a UTF-8 sequence) and, when cut, followed by
// "...(+N B)" with the number of bytes left out. Log it with %q, which escapes control bytes.
std::string potongLog(std::string_view s, std::size_t maks = kPanjangLog);

// potongLog with control bytes, quotes and invalid UTF-8 escaped, without surrounding quotes:
// for texts logged with %s.
std::string amanLog(std::string_view s, std::size_t maks = kPanjangLog);

}  // namespace kavra
