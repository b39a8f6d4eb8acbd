#pragma once
// Small text rules of the host agent.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavra {

// The number of Unicode code points in UTF-8 `s`; each byte of an invalid sequence counts as one.
std::size_t jumlahKodeTitik(std::string_view s);

// `s` when it has at most `n` code points, otherwise its first `n` code points followed by "…".
std::string potongTeks(std::string_view s, std::size_t n);

// The status text after a refusal: the refusal cut at 90 code points, then ". Mencoba lagi
// otomatis…".
std::string teksTolak(std::string_view alasan);

// The computer code of a "siap" answer's "kode" entry: a string unchanged, a number in its
// shortest decimal form, anything else (or no entry) the empty text.
std::string teksKode(const nlohmann::json& jawab);

}  // namespace kavra
