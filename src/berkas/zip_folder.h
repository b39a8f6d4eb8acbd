#pragma once
// ZIP archives of folders (Deflate, through libarchive): packing a folder into a stream of bytes
// and unpacking an archive into a folder without ever writing outside it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "dasar/galat.h"

namespace kavra {

// Receives the archive's bytes in order; a failure ends the packing with that error.
using TulisZip = std::function<Hasil<void>(std::span<const std::uint8_t>)>;

// Packs `folder` into `tulis` as it walks it, holding no more than libarchive's block in memory.
// Names are relative to the folder's parent (each begins with the folder's own name, "/" between
// elements). The tree is walked in lexical order; every folder, the top one too, gets an entry
// ending in "/" (so empty folders travel); each regular file an entry with its size,
// modification time and mode, then its bytes (one that cannot be opened leaves an empty entry).
// Links, devices, pipes and sockets are skipped, as are entries that cannot be read. A failure to
// write an entry or to copy a file ends the walk with its error.
Hasil<void> tulisZipFolder(const std::filesystem::path& folder, const TulisZip& tulis);

// Unpacks the archive `zip` into the existing folder `tujuan`. Every entry name is checked first:
// an absolute name, a ".." element, a link or an entry that is neither a folder nor a regular
// file fails the whole unpacking with a text naming the entry; so does a name met twice. Nothing
// is ever written outside `tujuan` (no entry is created as a link and files are opened without
// following links). On failure what was written stays in `tujuan` for the caller to remove.
Hasil<void> bukaZipAman(const std::filesystem::path& zip, const std::filesystem::path& tujuan);

}  // namespace kavra
