/*
 * Turns the variant values from format.h into text. susun walks the pattern and takes one argument
 * per verb. It hands that argument to teksNilai for plain text, to kutip for %q, or to teksHeks
 * for %x. teksDurasi prints durations for the plain verbs, with pecahan supplying the decimal
 * fraction. kutip leans on panjangUtf8 so that valid multibyte sequences stay whole.
 */
#include "dasar/format.h"

#include <cstdio>

#include "dasar/teks.h"

namespace kavra {
namespace {

// Fractional part of v / satuan with trailing zeros removed, e.g. ".5".
std::string pecahan(std::uint64_t sisa, std::uint64_t satuan) {
  std::string t;
  // Emits one digit per power of ten and stops once the remainder is zero, so trailing zeros never
  // appear. For example, sisa 500 with satuan 1000 emits "5" and stops, giving ".5".
  while (sisa != 0 && satuan > 1) {
    satuan /= 10;
    t.push_back(static_cast<char>('0' + sisa / satuan));
    sisa %= satuan;
  }
  return t.empty() ? t : "." + t;
}

std::string teksNilai(const rinci::Nilai& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // std::visit chooses the branch at compile time. The final branch covers both integer
        // types through std::to_string.
        if constexpr (std::is_same_v<T, std::string_view>) {
          return std::string(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          // %g gives short output: 0.5 prints "0.5" and 1e20 prints "1e+20".
          char b[64];
          std::snprintf(b, sizeof b, "%g", x);
          return b;
        } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
          return teksDurasi(x);
        } else {
          return std::to_string(x);
        }
      },
      v);
}

std::string teksHeks(const rinci::Nilai& v) {
  static const char* angka = "0123456789abcdef";
  std::string t;
  // A text is hexed byte by byte, high nibble first, so "\x01\xff" gives "01ff".
  if (auto* s = std::get_if<std::string_view>(&v)) {
    for (unsigned char c : *s) {
      t.push_back(angka[c >> 4]);
      t.push_back(angka[c & 15]);
    }
    return t;
  }
  std::uint64_t u = 0;
  bool negatif = false;
  if (auto* i = std::get_if<std::int64_t>(&v)) {
    negatif = *i < 0;
    // Negating in unsigned arithmetic also covers the most negative int64_t, whose magnitude does
    // not fit in int64_t. For example, -255 gives "-ff".
    u = negatif ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
  } else if (auto* w = std::get_if<std::uint64_t>(&v)) {
    u = *w;
  } else {
    // bool, double and durations have no hex form and print as plain text.
    return teksNilai(v);
  }
  // do-while, so zero still prints "0".
  do {
    t.insert(t.begin(), angka[u & 15]);
    u >>= 4;
  } while (u != 0);
  return negatif ? "-" + t : t;
}

}  // namespace

std::string kutip(std::string_view s) {
  static const char* angka = "0123456789abcdef";
  std::string t = "\"";
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = panjangUtf8(s.substr(i));
    // A result above 1 means a multibyte sequence that panjangUtf8 accepts, and it is copied
    // unchanged.
    if (n > 1) {
      t.append(s.substr(i, n));
      i += n;
      continue;
    }
    // Everything else advances by exactly one byte. An invalid lead byte is therefore escaped
    // alone, and the bytes after it are examined afresh.
    ++i;
    switch (c) {
      case '"':
        t += "\\\"";
        continue;
      case '\\':
        t += "\\\\";
        continue;
      case '\a':
        t += "\\a";
        continue;
      case '\b':
        t += "\\b";
        continue;
      case '\f':
        t += "\\f";
        continue;
      case '\n':
        t += "\\n";
        continue;
      case '\r':
        t += "\\r";
        continue;
      case '\t':
        t += "\\t";
        continue;
      case '\v':
        t += "\\v";
        continue;
      default:
        break;
    }
    // Only printable ASCII is copied. Other control bytes, 0x7F and any byte for which panjangUtf8
    // did not give 1 become \xHH; for example, 0x1f becomes "\x1f".
    if (n == 1 && c >= 0x20 && c != 0x7F) {
      t.push_back(static_cast<char>(c));
    } else {
      t += "\\x";
      t.push_back(angka[c >> 4]);
      t.push_back(angka[c & 15]);
    }
  }
  t.push_back('"');
  return t;
}

std::string teksDurasi(std::chrono::nanoseconds d) {
  std::int64_t ns = d.count();
  // Zero prints as "0s" rather than "0ns".
  if (ns == 0) return "0s";
  bool negatif = ns < 0;
  std::uint64_t u = negatif ? 0 - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
  std::string t;
  if (u < 1'000'000'000ULL) {
    // Below one second: the largest unit that keeps a whole part.
    if (u < 1'000ULL) {
      t = std::to_string(u) + "ns";
    } else if (u < 1'000'000ULL) {
      // For example, 1500ns gives 1 from u / 1000 and ".5" from pecahan(500, 1000), so "1.5µs".
      t = std::to_string(u / 1'000) + pecahan(u % 1'000, 1'000) + "µs";
    } else {
      t = std::to_string(u / 1'000'000) + pecahan(u % 1'000'000, 1'000'000) + "ms";
    }
  } else {
    // From one second up, hours and minutes are whole and only the seconds keep a fraction. For
    // example, 5400s gives detik 5400, s "0s" and menit 90, so "1h30m0s". Hours have no upper
    // unit.
    std::uint64_t detik = u / 1'000'000'000ULL;
    std::string s =
        std::to_string(detik % 60) + pecahan(u % 1'000'000'000ULL, 1'000'000'000ULL) + "s";
    std::uint64_t menit = detik / 60;
    if (menit == 0) {
      t = s;
    } else if (menit < 60) {
      t = std::to_string(menit) + "m" + s;
    } else {
      t = std::to_string(menit / 60) + "h" + std::to_string(menit % 60) + "m" + s;
    }
  }
  return negatif ? "-" + t : t;
}

namespace rinci {

std::string susun(std::string_view pola, std::span<const Nilai> nilai) {
  std::string t;
  t.reserve(pola.size() + 16 * nilai.size());
  std::size_t berikut = 0;
  for (std::size_t i = 0; i < pola.size(); ++i) {
    char c = pola[i];
    // A '%' as the last character is copied literally, as in "sisa %".
    if (c != '%' || i + 1 == pola.size()) {
      t.push_back(c);
      continue;
    }
    char verb = pola[++i];
    if (verb == '%') {
      t.push_back('%');
      continue;
    }
    // When the arguments run out, the verb prints as "%!d(MISSING)". berikut only advances per
    // verb, so surplus arguments are never read.
    if (berikut >= nilai.size()) {
      t += "%!";
      t.push_back(verb);
      t += "(MISSING)";
      continue;
    }
    const Nilai& v = nilai[berikut++];
    // Any verb other than q and x prints plain text, including s, v, d and unknown letters. So %d
    // given a text prints the text.
    switch (verb) {
      case 'q':
        t += kutip(teksNilai(v));
        break;
      case 'x':
        t += teksHeks(v);
        break;
      default:
        t += teksNilai(v);
        break;
    }
  }
  return t;
}

}  // namespace rinci
}  // namespace kavra
