/*
 * Cleans clipboard text by walking it one UTF-8 sequence at a time, and formats byte counts for
 * notices. bersihkanTeksPapan copies each valid sequence unless `dibuang` rejects its code point,
 * turns CR and CR LF into LF, and puts U+FFFD in place of each byte that starts no valid sequence.
 */
#include "platform/papan_teks.h"

#include <cstdio>

#include "dasar/teks.h"

namespace kavra {
namespace {

// Tab and line feed are the only control codes kept; a CR never reaches this test, since the loop
// turns it into a line feed first.
bool dibuang(char32_t c) {
  return (kodeKendali(c) && c != U'\t' && c != U'\n') || kodePenimpaArah(c);
}

}  // namespace

std::string bersihkanTeksPapan(std::string_view teks) {
  std::string hasil;
  hasil.reserve(teks.size());
  for (std::size_t i = 0; i < teks.size();) {
    const std::size_t n = panjangUtf8(teks.substr(i));
    // A zero length means no valid sequence starts here, so only one byte is skipped and replaced.
    // For "b\xc3" the lone lead byte becomes one U+FFFD.
    if (n == 0) {
      hasil += "\xEF\xBF\xBD";  // U+FFFD for a broken byte
      ++i;
      continue;
    }
    const std::string_view urutan = teks.substr(i, n);
    i += n;
    const char32_t c = kodeTitikUtf8(urutan);
    if (c == U'\r') {
      // The LF of a CR LF pair is consumed here, so the pair yields one LF and is not counted
      // twice.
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
    // For example, 2,000,000 / 1,048,576 ≈ 1.907 prints as "1.9 MB".
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bita) / (1u << 20));
  }
  return buf;
}

}  // namespace kavra
