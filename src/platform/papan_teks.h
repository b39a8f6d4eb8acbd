#pragma once
// Rules for clipboard text that crosses between the two computers, applied by the side that
// sends it and again by the side that receives it: what is stripped and how large a text may be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavra {

// Largest clipboard text (UTF-8 bytes, after cleaning) that travels. Inside a relay message the
// text is escaped twice (a quote becomes four bytes), so any text up to this size stays well
// under the relay's 1 MiB limit for a JSON frame.
inline constexpr std::size_t kBatasTeksPapan = 192u << 10;

// The text as it may be put on the other computer's clipboard: C0 controls other than tab and
// line feed, DEL, C1 controls (U+0080 to U+009F) and the bidirectional embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069) are removed; CR LF and a lone CR become LF; a
// byte sequence that is not valid UTF-8 becomes U+FFFD. Everything else is kept as it is.
std::string bersihkanTeksPapan(std::string_view teks);

// A byte count for a notice: "512 B", "20 KB", "2.0 MB" (1 KB = 1024 B).
std::string teksUkuran(std::uint64_t bita);

}  // namespace kavra
