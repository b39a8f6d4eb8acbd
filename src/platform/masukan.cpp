#include "platform/masukan.h"

#include <atomic>

#include <limits>

#include <nlohmann/json.hpp>

#include "dasar/log.h"
#include "platform/kejadian_tuan.h"
#include "platform/papan_teks.h"
#include "platform/platform.h"
#include "platform/suntik.h"

namespace kavra {
namespace {

// Wire integers are 64-bit; the native operations take 32-bit values. Out-of-range values
// saturate so they stay out of range instead of wrapping onto a valid one.
int jenuh(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

namespace {
std::atomic<std::uint64_t> gGenerasiTempel{0};
std::atomic<int> gTempelBerjalan{0};
}  // namespace

TandaTempel::TandaTempel() {
  gGenerasiTempel.fetch_add(1);
  gTempelBerjalan.fetch_add(1);
}
TandaTempel::~TandaTempel() { gTempelBerjalan.fetch_sub(1); }
std::uint64_t generasiTempel() { return gGenerasiTempel.load(); }
bool tempelBerjalan() { return gTempelBerjalan.load() > 0; }

void suntikTerurai(const KejadianTuan& k, TeksAtom* tempelTerakhir) {
  if (k.T == "tempel") {
    // The viewer cleaned the text before sending; a peer that did not is cleaned here.
    const std::string teks = bersihkanTeksPapan(k.Teks);
    if (teks.empty()) return;
    if (teks.size() > batasTeksTempel()) {
      catatf("masukan: teks tempel %s melewati batas %s, tidak ditempel", teksUkuran(teks.size()),
             teksUkuran(batasTeksTempel()));
      return;
    }
    // Marked from before the text is stored until the clipboard holds it: in between, the
    // clipboard still holds what the previous paste put there.
    TandaTempel tanda;
    if (tempelTerakhir) tempelTerakhir->simpan(teks);
    if (!kv_tempel(teks)) catat("masukan: clipboard tidak bisa diatur, teks tidak ditempel");
  } else if (k.T == "cad") {
    kv_kombinasi_paksa_keluar();
  } else if (k.T == "m") {
    kv_mouse(0, jenuh(k.X), jenuh(k.Y), 0);
  } else if (k.T == "d") {
    kv_mouse(1, jenuh(k.X), jenuh(k.Y), jenuh(k.B));
  } else if (k.T == "u") {
    kv_mouse(2, jenuh(k.X), jenuh(k.Y), jenuh(k.B));
  } else if (k.T == "w") {
    kv_roda(jenuh(k.D));
  } else if (k.T == "k") {
    if (k.K >= 1 && k.K <= 255) kv_tombol(static_cast<int>(k.K), k.U ? 1 : 0);
  }
}

Hasil<KejadianTuan> uraiKejadian(std::string_view json) {
  if (json.size() > kPanjangKejadianMaks) {
    catatf("masukan: kejadian %d B melewati batas %d B, dibuang", json.size(),
           kPanjangKejadianMaks);
    return gagal("kejadian melewati batas panjang");
  }
  return bacaKejadianTuan(json);
}

AkibatKejadian golongkanKejadian(const KejadianTuan& k) {
  if (k.T.size() > 4 && k.T.starts_with("file_")) {
    return {AkibatKejadian::Jenis::TolakFile, k.ID, 0};
  }
  if (k.T == "layar") return {AkibatKejadian::Jenis::PilihLayar, 0, jenuh(k.X)};
  if (k.T == kJenisTambahan) {
    return {AkibatKejadian::Jenis::Tambahan, 0, 0, static_cast<std::uint32_t>(k.X & 0xFFFFFFFF)};
  }
  if (k.T == kJenisMintaKunci) return {AkibatKejadian::Jenis::MintaKunci, 0, 0};
  return {AkibatKejadian::Jenis::Disuntik, 0, 0};
}

AkibatKejadian suntikKejadian(std::string_view json, TeksAtom* tempelTerakhir) {
  auto k = uraiKejadian(json);
  if (!k) return {};
  const AkibatKejadian a = golongkanKejadian(*k);
  if (a.jenis == AkibatKejadian::Jenis::Disuntik) suntikTerurai(*k, tempelTerakhir);
  return a;
}

std::string teksTolakFile(std::int64_t id) {
  nlohmann::json j = {{"id", id}, {"jenis", "file_galat"}, {"pesan", teksPlatform().fileBelum}};
  return j.dump();
}

}  // namespace kavra
