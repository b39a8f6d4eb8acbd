#pragma once
// Small text rules of the host agent.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavra {

// The status text after a refusal: the refusal cut at 90 code points, then ". Mencoba lagi
// otomatis…".
std::string teksTolak(std::string_view alasan);

// The computer code of a "siap" answer's "kode" entry: a string unchanged, a number in its
// shortest decimal form, anything else (or no entry) the empty text.
std::string teksKode(const nlohmann::json& jawab);

}  // namespace kavra
