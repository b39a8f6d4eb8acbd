#include "dasar/teks.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

namespace kavra {
namespace {

// Length in bytes of the character at the start of non-empty `s`: its UTF-8 sequence when valid,
// else 1.
std::size_t panjangUrutan(std::string_view s) { return std::max<std::size_t>(panjangUtf8(s), 1); }

// Length of the white-space character at the start (`depan`) or end of `s`, or 0.
std::size_t spasiDi(std::string_view s, bool depan) {
  // Each entry is one white-space character's UTF-8 bytes matched as a prefix or suffix, so a
  // stray byte of a broken sequence never matches.
  static constexpr std::string_view kSpasi[] = {
      " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00a0", "\u1680",
      "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
      "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (auto sp : kSpasi) {
    if (depan ? s.starts_with(sp) : s.ends_with(sp)) return sp.size();
  }
  return 0;
}

}  // namespace

std::size_t panjangUtf8(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  auto lanjutan = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode overlong forms.
  if (c >= 0xC2 && c <= 0xDF) return lanjutan(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!lanjutan(1) || !lanjutan(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!lanjutan(1) || !lanjutan(2) || !lanjutan(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Does no checks; the caller must pass exactly one sequence that panjangUtf8 accepted, and any
// length of 4 or more is decoded as 4.
char32_t kodeTitikUtf8(std::string_view s) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(s[i]));
  };
  switch (s.size()) {
    case 1:
      return b(0);
    case 2:
      // For example "é" (0xC3 0xA9) gives (0x03 << 6) | 0x29 = 0xE9.
      return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3:
      return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    default:
      return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
             (b(3) & 0x3Fu);
  }
}

bool kodeKendali(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool kodePenimpaArah(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::size_t jumlahKodeTitik(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    // Invalid bytes advance one at a time, so "\xff\xe6\x97" counts as 3.
    s.remove_prefix(panjangUrutan(s));
    ++n;
  }
  return n;
}

std::string potongKodeTitik(std::string_view s, std::size_t n) {
  std::string_view sisa = s;
  for (std::size_t i = 0; i < n && !sisa.empty(); ++i) sisa.remove_prefix(panjangUrutan(sisa));
  // Text with at most n code points comes back unchanged, for example 80 'x' with n = 80.
  if (sisa.empty()) return std::string(s);
  // For "héllo" and n = 4, the loop consumes h, é (2 bytes), l, l, leaving "o", so the result is
  // "héll…".
  return std::string(s.substr(0, s.size() - sisa.size())) + "…";
}

std::string_view rapikan(std::string_view s, std::string_view spasi) {
  auto a = s.find_first_not_of(spasi);
  if (a == std::string_view::npos) return {};
  // find_last_not_of cannot return npos here, because index a already holds a non-space byte.
  return s.substr(a, s.find_last_not_of(spasi) - a + 1);
}

// The loops repeat because white space can be several characters, each possibly multi-byte.
std::string rapikanSpasi(std::string_view s) {
  while (std::size_t n = spasiDi(s, true)) s.remove_prefix(n);
  while (std::size_t n = spasiDi(s, false)) s.remove_suffix(n);
  return std::string(s);
}

bool literalIp(const std::string& s) {
  // 16 bytes holds an IPv6 address; an IPv4 address uses the first 4.
  unsigned char buf[16];
  return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::string heksa(std::span<const std::uint8_t> b) {
  static constexpr char kDigit[] = "0123456789abcdef";
  std::string t;
  t.reserve(b.size() * 2);
  for (std::uint8_t x : b) {
    // The high nibble comes first: 0xA5 becomes "a5".
    t.push_back(kDigit[x >> 4]);
    t.push_back(kDigit[x & 0x0f]);
  }
  return t;
}

}  // namespace kavra
