#pragma once
// Whole-file replacement for small private files of the data folder.
#include <filesystem>
#include <string_view>

#include "dasar/galat.h"

namespace kavra {

// Writes `isi` to a new temporary file beside `jalur` (created 0600 with O_EXCL), flushes it to
// disk and renames it over `jalur`. On failure `jalur` is untouched and the temporary removed.
Hasil<void> tulisGanti(const std::filesystem::path& jalur, std::string_view isi);

}  // namespace kavra
