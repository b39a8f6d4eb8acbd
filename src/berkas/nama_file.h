#pragma once
// File names from the peer made safe, and unique paths that never replace an existing file.
#include <filesystem>
#include <string>
#include <string_view>

namespace kavra {

// A name from the peer without what could change how it reads or where it lands: every control
// character (below 32, DEL, and C1 U+0080-U+009F) and every bidirectional mark, embedding,
// override and isolate (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) is dropped.
// Other bytes, invalid UTF-8 included, stay as they are.
std::string namaPeerBersih(std::string_view nama);

// The host's safe name of an upload: backslashes become "/", the last path element is kept and
// cleaned (namaPeerBersih); empty, ".", ".." and "/" become "file".
std::string namaAmanTuan(std::string_view nama);

// The viewer's safe name of a download: the last path element, with every character below 32
// and each of \ / : * ? " < > | replaced by "_", then cleaned (namaPeerBersih); empty, "." and
// ".." become "file".
std::string namaUnduhAman(std::string_view nama);

// The first of folder/name, folder/"stem (1)ext", folder/"stem (2)ext", ... that does not exist;
// the extension starts at the name's last "." (after its last "/"). When existence cannot be
// determined (a folder that cannot be searched), that candidate is returned and creating the
// file reports the error.
std::filesystem::path pathUnikLokal(const std::filesystem::path& folder, const std::string& nama);

}  // namespace kavra
