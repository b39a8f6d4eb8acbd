#pragma once
// The relay's JSON readers. They never build a document: a streaming parser hands over each value,
// only the fields the relay uses are kept, and nesting deeper than `dalamMaks` fails at once. So a
// control frame costs time in proportion to its size and memory in proportion to the kept fields.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dasar/galat.h"
#include "protokol/pesan.h"

namespace kavra {

// Nesting the relay accepts in any JSON it reads; real messages use two levels.
inline constexpr std::size_t kDalamJsonRelay = 16;

// Decodes the first JSON value of `json` as a record: keys matched without regard to case,
// unknown keys ignored, a listed key of the wrong type, a value that is not an object, invalid
// JSON or nesting past `dalamMaks` fail. "bin" inside JSON is ignored (binary data travels only
// in binary frames).
Hasil<Pesan> uraiPesanRelay(std::string_view json, std::size_t dalamMaks = kDalamJsonRelay);

// The top-level string values of a JSON object (a later duplicate wins); values of other types
// are left out. Fails when the text is not one JSON object or nests past `dalamMaks`.
Hasil<std::unordered_map<std::string, std::string>> teksObjek(
    std::string_view json, std::size_t dalamMaks = kDalamJsonRelay);

}  // namespace kavra
