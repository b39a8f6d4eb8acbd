#include "kodek/susun_bingkai.h"

#include <algorithm>

#include "kodek/bingkai.h"
#include "kodek/gabung_kotak.h"
#include "kodek/kolam_kerja.h"
#include "kodek/palet_ringkas.h"
#include "kodek/pangkas.h"
#include "kodek/penulis_png.h"
#include "kodek/tulis_bingkai.h"
#include "kodek/video_tuan.h"

namespace kavra {
namespace {

// Flags the tiles that lie wholly inside `r`.
void tandaiPetakPenuh(const Kotak& r, int lebar, int tinggi, PetaUbah& peta) {
  const GridPetak g = gridPetak(lebar, tinggi);
  if (r.kosong() || peta.size() != static_cast<std::size_t>(g.jumlah())) return;
  for (int b = std::max(0, r.atas / kTinggiPetak); b < g.baris && b * kTinggiPetak < r.bawah; ++b) {
    for (int c = std::max(0, r.kiri / kLebarPetak); c < g.kolom && c * kLebarPetak < r.kanan; ++c) {
      const int n = b * g.kolom + c;
      if (kotakKe(n, g.kolom, lebar, tinggi) ==
          Kotak{std::max(r.kiri, c * kLebarPetak), std::max(r.atas, b * kTinggiPetak),
                std::min(r.kanan, std::min(lebar, (c + 1) * kLebarPetak)),
                std::min(r.bawah, std::min(tinggi, (b + 1) * kTinggiPetak))}) {
        peta[static_cast<std::size_t>(n)] = 1;
      }
    }
  }
}

// Palette boxes up to this many pixels become compact boxes, up to this many pixels a frame: the
// shared stream is written on one task, so large boxes keep their parallel PNG.
constexpr long long kLuasRingkasMaks = 65536;
constexpr long long kLuasRingkasBingkai = 262144;

}  // namespace

void PenyusunBingkai::pilihRingkas() {
  long long sisa = kLuasRingkasBingkai;
  for (std::size_t i = 0; i < rencana_.size(); ++i) {
    const RencanaKotak& k = rencana_[i];
    const long long luas = 1LL * k.r.lebar() * k.r.tinggi();
    if (k.kelas != kKelasPalet || luas > kLuasRingkasMaks || luas > sisa) continue;
    calon_[i] = 1;
    sisa -= luas;
  }
}

void PenyusunBingkai::kodekanKotak(std::span<const std::uint8_t> gambar, int lebar, bool halus,
                                   const TingkatMutu& tingkat, std::size_t i) {
  RencanaKotak rencana = rencana_[i];
  if (calon_[i]) {
    PaletMentah& m = mentah_[i];
    const int batas = halus ? kBatasWarnaPalet : tingkat.palet;
    if (paletMentah(gambar, lebar, rencana.r, tingkat.abu, batas, m)) {
      // The payload is made in send order by tulisRingkas.
      jadi_[i] = KotakJadi{rencana.r, kKodeRingkas, {}, m.kira};
      return;
    }
    // More than 256 colours: the colours were counted once, so the box goes straight to JPEG.
    calon_[i] = 0;
    rencana.kelas = kKelasFoto;
  }
  auto k = kodekan(gambar, lebar, halus, rencana, tingkat);
  if (k) {
    jadi_[i] = std::move(*k);
  } else {
    jadi_[i] = KotakJadi{rencana.r, 0, {}, false};
    gagal_[i] = 1;
  }
}

bool PenyusunBingkai::tulisRingkas(PemampatRingkas* ringkas, int lebar, PetaUbah& kasar) {
  bool utuh = true;
  for (const auto* d : {&urutan_.pertama, &urutan_.kedua}) {
    for (std::uint32_t i : *d) {
      KotakJadi& k = jadi_[i];
      if (k.kode != kKodeRingkas) continue;
      const PaletMentah& m = mentah_[asal_[i]];
      if (ringkas && utuh) {
        auto isi = ringkas->mampat(m, k.r.lebar(), k.r.tinggi());
        if (isi) {
          // Sent even when a PNG would be smaller: the viewer's stream must read every part.
          k.isi = std::move(*isi);
          continue;
        }
        utuh = false;
      }
      auto png =
          penulisPNG().tulis(m.indeks.data(), k.r.lebar(), k.r.tinggi(), m.palet.data(), m.jumlah);
      k.kode = kKodePng;
      // A PNG the writer refused leaves an empty payload, which the viewer skips; refinement
      // sends the tiles again.
      if (png) {
        k.isi = std::move(*png);
      } else {
        tandaiPetak(k.r, lebar, kasar);
      }
    }
  }
  return utuh;
}

HasilSusun PenyusunBingkai::susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                                  const PetaUbah& peta, bool halus, const TingkatMutu& tingkat,
                                  int kursorX, int kursorY, std::span<const std::uint8_t> sebelum,
                                  const TambahanSusun& tambahan) {
  HasilSusun hasil;
  hasil.kasar.assign(peta.size(), 0);
  hasil.penuh.assign(peta.size(), 0);
  hasil.jpeg.assign(peta.size(), 0);
  if (!ukuranCocok(gambar, lebar, tinggi)) return hasil;
  video_.clear();
  const PetaUbah* rencanaPeta = &peta;
  const GolonganPeta* golongan = nullptr;
  if (tambahan.video && !halus) {
    // The tiles are classified once, for the video and the planner alike. Only natural content
    // counts as video: text and UI that change every frame (a terminal scrolling, a window
    // dragged) stay with the exact boxes and the copies.
    golongkanPeta(gambar, lebar, tinggi, peta, tingkat.abu, golongan_);
    golongan = &golongan_;
    petaBaru_.assign(peta.size(), 0);
    for (std::size_t i = 0; i < peta.size(); ++i) {
      petaBaru_[i] = golongan_.kelas[i] == kKelasFoto;
    }
    petaSisa_ = peta;
    tambahan.video->susun(gambar, lebar, tinggi, petaSisa_, tingkat, video_, &petaBaru_);
    rencanaPeta = &petaSisa_;
  }
  rencanakan(gambar, lebar, tinggi, *rencanaPeta, tingkat.abu, rencana_, halus, golongan);
  if (!halus && sebelum.size() == gambar.size()) {
    pangkasKotak(sebelum, gambar, lebar, rencana_);
    if (!tingkat.abu) gabungKotakPalet(gambar, lebar, tingkat.palet, rencana_);
  }
  const std::size_t n = rencana_.size();
  jadi_.resize(n);
  gagal_.assign(n, 0);
  calon_.assign(n, 0);
  if (mentah_.size() < n) mentah_.resize(n);
  if (tambahan.ringkas) pilihRingkas();
  // Each job writes only its own entries; the pool runs at most one job per processor at once.
  kolamKerja().jalankan(n, [&](std::size_t i) { kodekanKotak(gambar, lebar, halus, tingkat, i); });
  // A box that failed to encode is left out and its tiles are marked for the next refinement.
  std::size_t tulis = 0;
  asal_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (gagal_[i] || (tingkat.diam > 0 && jadi_[i].kasar))
      tandaiPetak(jadi_[i].r, lebar, hasil.kasar);
    if (gagal_[i]) continue;
    if (jadi_[i].kode == 0) tandaiPetak(jadi_[i].r, lebar, hasil.jpeg);
    tandaiPetakPenuh(jadi_[i].r, lebar, tinggi, hasil.penuh);
    if (tulis != i) jadi_[tulis] = std::move(jadi_[i]);
    asal_.push_back(static_cast<std::uint32_t>(i));
    ++tulis;
  }
  jadi_.resize(tulis);
  // Compact boxes have no payload yet: they count as their record alone when ordering.
  bagiPesan(jadi_, kursorX, kursorY, urutan_);
  if (!tulisRingkas(tambahan.ringkas, lebar, hasil.kasar)) hasil.ringkasGagal = true;
  // A video frame is lossy and awaits refinement like a coarse box; it goes before every box
  // that may overlap it.
  for (std::size_t v = 0; v < video_.size(); ++v) {
    if (tingkat.diam > 0) tandaiPetak(video_[v].r, lebar, hasil.kasar);
    tandaiPetak(video_[v].r, lebar, hasil.jpeg);
    tandaiPetakPenuh(video_[v].r, lebar, tinggi, hasil.penuh);
    jadi_.push_back(std::move(video_[v]));
    urutan_.pertama.insert(urutan_.pertama.begin() + static_cast<std::ptrdiff_t>(v),
                           static_cast<std::uint32_t>(jadi_.size() - 1));
  }
  video_.clear();
  // Copies read the canvas as the viewer holds it, so they go first, in their order.
  for (std::size_t s = 0; s < tambahan.salin.size(); ++s) {
    const Salinan& c = tambahan.salin[s];
    const auto isi = isiSalin(c);
    jadi_.push_back(KotakJadi{c.tujuan, kKodeSalin, {isi.begin(), isi.end()}, false});
    urutan_.pertama.insert(urutan_.pertama.begin() + static_cast<std::ptrdiff_t>(s),
                           static_cast<std::uint32_t>(jadi_.size() - 1));
  }
  for (const auto* d : {&urutan_.pertama, &urutan_.kedua}) {
    if (d->empty() && !hasil.pesan.empty()) continue;
    daftar_.clear();
    for (std::uint32_t i : *d) {
      daftar_.push_back(&jadi_[i]);
      if (jadi_[i].kode < kJumlahKode) ++hasil.jumlahKode[jadi_[i].kode];
    }
    hasil.pesan.push_back(tulisBingkai(lebar, tinggi, daftar_));
  }
  jadi_.clear();  // payloads go; the list keeps its room
  return hasil;
}

HasilSusun susunBingkai(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                        const PetaUbah& peta, bool halus, const TingkatMutu& tingkat, int kursorX,
                        int kursorY, std::span<const std::uint8_t> sebelum,
                        const TambahanSusun& tambahan) {
  PenyusunBingkai p;
  return p.susun(gambar, lebar, tinggi, peta, halus, tingkat, kursorX, kursorY, sebelum, tambahan);
}

}  // namespace kavra
