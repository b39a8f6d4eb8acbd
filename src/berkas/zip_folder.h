#pragma once
// ZIP archives of folders (Deflate, through libarchive): packing a folder into a stream of bytes
// and unpacking an archive into a folder without ever writing outside it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "berkas/pengaturan_berkas.h"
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

// Bounds of one unpacking (the defaults are PengaturanBerkas's).
struct BatasBuka {
  std::int64_t maksTotal = PengaturanBerkas{}.bukaMaksTotal;  // bytes written in all
  std::int64_t maksRasio = PengaturanBerkas{}.bukaMaksRasio;  // written : archive bytes
  std::int64_t rasioDari = PengaturanBerkas{}.bukaRasioDari;  // the ratio applies above this
  std::int64_t maksEntri = PengaturanBerkas{}.bukaMaksEntri;  // entries, folders included
  bool tanpaEksekusi = false;  // files 0644 and folders 0755, whatever the archive says
};
BatasBuka batasBuka(const PengaturanBerkas& a, bool tanpaEksekusi);

// Unpacks the archive `zip` into the existing folder `tujuan`. Every entry name is cleaned
// (namaPeerBersih) and then checked: an absolute name, a ".." element, a link or an entry that
// is neither a folder nor a regular file fails the whole unpacking with a text naming the entry;
// so does a name met twice. Nothing is ever written outside `tujuan` (no entry is created as a
// link and files are opened without following links). Going past a bound of `batas` fails it
// too, as soon as it is passed. Files get the archive's permission bits (at most 0777) unless
// batas.tanpaEksekusi; folders are made 0755. On failure what was written stays in `tujuan` for
// the caller to remove.
Hasil<void> bukaZipAman(const std::filesystem::path& zip, const std::filesystem::path& tujuan,
                        const BatasBuka& batas = {});

}  // namespace kavra
