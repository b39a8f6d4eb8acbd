#pragma once
// Small text rules shared by every module: counting and cutting UTF-8 text by code points,
// trimming white space, and telling an IP literal from a host name.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavra {

// The white-space bytes of the C locale: space, tab, newline, carriage return, vertical tab and
// form feed.
inline constexpr std::string_view kSpasiAscii = " \t\n\r\v\f";

// Length in bytes of the valid UTF-8 sequence at the start of `s`; 0 when `s` is empty or starts
// with a sequence that is broken, overlong, a surrogate or above U+10FFFF.
std::size_t panjangUtf8(std::string_view s);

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

// Whether `s` is an IPv4 or IPv6 address literal (without brackets), as opposed to a host name.
bool literalIp(const std::string& s);

}  // namespace kavra
