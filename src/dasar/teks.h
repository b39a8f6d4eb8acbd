#pragma once
// Small text rules shared by every module: counting and cutting UTF-8 text by code points,
// telling control and direction characters, trimming white space, and telling an IP literal
// from a host name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavra {

// The white-space bytes of the C locale: space, tab, newline, carriage return, vertical tab and
// form feed.
inline constexpr std::string_view kSpasiAscii = " \t\n\r\v\f";

// Length in bytes of the valid UTF-8 sequence at the start of `s`; 0 when `s` is empty or starts
// with a sequence that is broken, overlong, a surrogate or above U+10FFFF.
std::size_t panjangUtf8(std::string_view s);
// The code point of `urutan`, one valid UTF-8 sequence as panjangUtf8 measured it.
char32_t kodeTitikUtf8(std::string_view urutan);

// A control character: C0 (below U+0020), DEL or C1 (U+0080 to U+009F).
bool kodeKendali(char32_t c);
// A bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to U+2069): text
// after it can show in another order than it is stored.
bool kodePenimpaArah(char32_t c);

// The number of Unicode code points in UTF-8 `s`. A sequence that is not valid UTF-8 (broken,
// overlong, a surrogate, above U+10FFFF) counts one per byte.
std::size_t jumlahKodeTitik(std::string_view s);

// `s` when it has at most `n` code points, otherwise its first `n` code points followed by "…".
// Never splits a valid UTF-8 sequence.
std::string potongKodeTitik(std::string_view s, std::size_t n);

// `s` without the bytes of `spasi` at either end; a view into `s`.
std::string_view rapikan(std::string_view s, std::string_view spasi = kSpasiAscii);

// `s` without Unicode white space (ASCII white space, NEL, no-break and the other Unicode space
// separators) at either end.
std::string rapikanSpasi(std::string_view s);

// Bytes as lower-case hexadecimal digits, two per byte, high nibble first.
std::string heksa(std::span<const std::uint8_t> b);

// Whether `s` is an IPv4 or IPv6 address literal (without brackets), as opposed to a host name.
bool literalIp(const std::string& s);

}  // namespace kavra
