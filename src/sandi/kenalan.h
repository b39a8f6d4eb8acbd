#pragma once
// Partners remembered by application ID with the identity key first seen from them (trust on
// first use), kept in `kenalan.json` in the data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dasar/galat.h"
#include "sandi/kunci.h"

namespace kavra {

enum class StatusKenal { Baru, Sama, Berubah };

struct Kenalan {
  std::string toko;  // the partner's application ID
  Kunci32 publik{};
  std::string nama;
  std::string kode;
};

// The file is a JSON object keyed by application ID with values {"publik": hex, "nama": ...,
// "kode": ..., "kapan": unix seconds}. Every call reads it anew under one process-wide mutex;
// writes replace it whole (0600). A damaged file is logged, moved aside to `kenalan.json.rusak`
// and read as empty.
class DaftarKenal {
 public:
  explicit DaftarKenal(std::filesystem::path folder);
  DaftarKenal();  // the data folder

  // Baru for an unknown ID, Sama when `publik` is the remembered key, else Berubah.
  StatusKenal periksa(std::string_view toko, const Kunci32& publik) const;
  std::optional<Kenalan> cari(std::string_view toko) const;
  // Viewer side: the partner last reached under code `kode`, if any.
  std::optional<Kenalan> cariKode(std::string_view kode) const;
  // Remembers (or replaces) the partner; `kode` may be empty (host side).
  Hasil<void> ingat(const Kenalan& k);

 private:
  std::filesystem::path jalur_;
};

}  // namespace kavra
