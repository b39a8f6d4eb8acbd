#pragma once
// Formatting with the verbs the system's texts use: %s and %v print a value's plain text, %d an
// integer, %q a double-quoted and escaped text, %x lower-case hexadecimal, %% a percent sign.
// Durations print like 1m5s, 1.5s or 250ms.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kavra {

// A double-quoted text with escapes for quotes, backslashes, control bytes and invalid UTF-8.
std::string kutip(std::string_view s);

// A duration as text: "0s", "250ms", "1.5s", "1m5s", "2h0m0s".
std::string teksDurasi(std::chrono::nanoseconds d);

namespace rinci {
using Nilai = std::variant<std::string_view, std::int64_t, std::uint64_t, double, bool,
                           std::chrono::nanoseconds>;

template <class T>
Nilai nilai(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v;
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(v);
  } else if constexpr (requires { std::chrono::duration_cast<std::chrono::nanoseconds>(v); }) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(v);
  } else {
    return std::string_view(v);
  }
}

std::string susun(std::string_view pola, std::span<const Nilai> nilai);
}  // namespace rinci

// Formats `pola` with the verbs above. A verb without an argument prints "%!v(MISSING)"; extra
// arguments are ignored.
template <class... A>
std::string susunTeks(std::string_view pola, const A&... a) {
  const rinci::Nilai daftar[] = {rinci::nilai(a)..., rinci::Nilai(std::string_view())};
  return rinci::susun(pola, std::span<const rinci::Nilai>(daftar, sizeof...(A)));
}

}  // namespace kavra
