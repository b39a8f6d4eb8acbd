/*
 * Unpacks a received ZIP next to itself through a working folder whose name uses the nanosecond
 * clock and the transfer id, then moves the result to a name not yet taken. satuFolder decides
 * whether the archive held one real folder; if so, that folder is moved out, otherwise the whole
 * working folder is. On every path the working folder and the archive are removed at the end, and
 * errors from that removal are ignored.
 */
#include "berkas/simpan_folder.h"

#include <system_error>

#include "berkas/nama_file.h"
#include "berkas/tempat.h"
#include "berkas/zip_folder.h"
#include "dasar/format.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// The one top-level entry of `kerja` when it is a real folder, else empty.
fs::path satuFolder(const fs::path& kerja) {
  std::error_code ec;
  fs::path satu;
  int n = 0;
  for (fs::directory_iterator it(kerja, ec), akhir; !ec && it != akhir; it.increment(ec)) {
    // A second entry makes the layout ambiguous, so the caller falls back to moving the whole
    // working folder.
    if (++n > 1) return {};
    // A link to a folder, or a single plain file, leaves satu empty.
    if (it->is_directory(ec) && !it->is_symlink(ec)) satu = it->path();
  }
  return ec ? fs::path() : satu;
}

Hasil<fs::path> pindahUnik(const fs::path& dari, const fs::path& folder, const std::string& nama) {
  // The chosen name can be taken between pathUnikLokal and the rename, so up to 100 attempts are
  // made, each with a fresh name.
  for (int coba = 0; coba < 100; ++coba) {
    const fs::path ke = pathUnikLokal(folder, nama);
    std::error_code ec;
    // rename() would replace an empty folder that appeared meanwhile; link-free check first.
    if (fs::exists(fs::symlink_status(ke, ec))) continue;
    fs::rename(dari, ke, ec);
    if (!ec) return ke;
    if (ec != std::errc::file_exists && ec != std::errc::directory_not_empty)
      return gagal(ec.message());
  }
  return gagal(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace

Hasil<fs::path> simpanFolderZip(const fs::path& zip, std::int64_t id, const BatasBuka& batas) {
  const fs::path folder = zip.parent_path();
  const fs::path kerja = folder / susunTeks(".kavra-buka-%d-%d", nanoUnix(), id);
  std::error_code ec;
  // This is a placeholder only; every branch below replaces it.
  Hasil<fs::path> hasil = gagal("");
  if (auto r = buatFolder(kerja); !r) {
    hasil = gagal(r.error());
  } else if (auto b = bukaZipAman(zip, kerja, batas); !b) {
    hasil = gagal(b.error());
  } else if (const fs::path satu = satuFolder(kerja); !satu.empty()) {
    hasil = pindahUnik(satu, folder, satu.filename().string());
  } else {
    std::string nama = zip.stem().string();
    hasil = pindahUnik(kerja, folder, nama.empty() ? std::string("folder") : nama);
  }
  fs::remove_all(kerja, ec);
  fs::remove(zip, ec);
  return hasil;
}

}  // namespace kavra
