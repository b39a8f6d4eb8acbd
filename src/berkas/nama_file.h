#pragma once
// File names from the peer made safe, and unique paths that never replace an existing file.
#include <filesystem>
#include <string>
#include <string_view>

namespace kavra {

// The host's safe name of an upload: backslashes become "/", the last path element is kept;
// empty, ".", ".." and "/" become "file".
std::string namaAmanMac(std::string_view nama);

// The viewer's safe name of a download: the last path element, with every character below 32
// and each of \ / : * ? " < > | replaced by "_"; empty, "." and ".." become "file".
std::string namaUnduhAman(std::string_view nama);

// The first of folder/name, folder/"stem (1)ext", folder/"stem (2)ext", ... that does not exist;
// the extension starts at the name's last "." (after its last "/"). When existence cannot be
// determined (a folder that cannot be searched), that candidate is returned and creating the
// file reports the error.
std::filesystem::path pathUnikLokal(const std::filesystem::path& folder, const std::string& nama);

}  // namespace kavra
