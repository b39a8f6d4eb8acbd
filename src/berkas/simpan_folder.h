#pragma once
// A folder that arrived packed as ZIP, unpacked beside its archive.
#include <cstdint>
#include <filesystem>

#include "berkas/zip_folder.h"
#include "dasar/galat.h"

namespace kavra {

// Unpacks `zip` into its own folder and removes the archive, whatever the outcome. The archive
// is first unpacked into a hidden working folder beside it; when that holds exactly one folder
// (the packed folder itself), that folder is moved next to the archive under a name no existing
// entry has; otherwise the working folder itself takes the archive's name without ".zip" (made
// unique the same way). Unpacking stops past `batas`. Returns the new folder's path. On failure
// nothing of the archive stays.
Hasil<std::filesystem::path> simpanFolderZip(const std::filesystem::path& zip, std::int64_t id,
                                             const BatasBuka& batas);

}  // namespace kavra
