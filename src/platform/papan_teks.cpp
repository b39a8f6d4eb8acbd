#include "platform/papan_teks.h"

#include <cstdio>

#include "dasar/teks.h"

namespace kavra {
namespace {

// The code point of the valid UTF-8 sequence `s` (1 to 4 bytes).
char32_t kodeTitik(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  switch (s.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3:
      return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    default:
      return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
             (b(3) & 0x3Fu);
  }
}

bool dibuang(char32_t c) {
  if (c < 0x20) return c != U'\t' && c != U'\n';
  if (c >= 0x7F && c <= 0x9F) return true;
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string bersihkanTeksPapan(std::string_view teks) {
  std::string hasil;
  hasil.reserve(teks.size());
  for (std::size_t i = 0; i < teks.size();) {
    const std::size_t n = panjangUtf8(teks.substr(i));
    if (n == 0) {
      hasil += "\xEF\xBF\xBD";  // U+FFFD for a broken byte
      ++i;
      continue;
    }
    const std::string_view urutan = teks.substr(i, n);
    i += n;
    const char32_t c = kodeTitik(urutan);
    if (c == U'\r') {
      if (i < teks.size() && teks[i] == '\n') ++i;
      hasil += '\n';
    } else if (!dibuang(c)) {
      hasil += urutan;
    }
  }
  return hasil;
}

std::string teksUkuran(std::uint64_t bita) {
  char buf[32];
  if (bita < 1024) {
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bita));
  } else if (bita < (1u << 20)) {
    std::snprintf(buf, sizeof buf, "%llu KB", static_cast<unsigned long long>(bita / 1024));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bita) / (1u << 20));
  }
  return buf;
}

}  // namespace kavra
