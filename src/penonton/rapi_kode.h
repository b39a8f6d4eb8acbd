#pragma once
// Small text rules of the viewer: cleaning a typed partner code and counting or cutting texts
// by Unicode code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace kavra {

// Keeps only the ASCII digits '0' to '9' of `teks`, in order; everything else is dropped.
std::string rapiKode(std::string_view teks);

// Number of characters (UTF-8 code points) in `teks`. A byte that does not start a valid
// sequence counts as one character.
std::size_t jumlahHuruf(std::string_view teks);

// The first `batas` characters of `teks` followed by "…" when it has more; otherwise `teks`.
// Never splits a UTF-8 sequence.
std::string potongHuruf(std::string_view teks, std::size_t batas);

}  // namespace kavra
