/*
 * Measures, tile by tile, how close the viewer's decoded JPEG boxes come to the picture they were
 * encoded from. tandaiJpegCukup walks every box of every frame of the right size and gives each
 * touched tile a three-state mark. For boxes that decode at their own size, tambahGalat adds their
 * squared error into the tile sums. A last pass turns marks and sums into the 0/1 map. One
 * UraiJpeg is reused for all boxes.
 */
#include "kodek/cukup_jpeg.h"

#include <algorithm>
#include <cmath>

#include "kodek/bingkai.h"
#include "kodek/urai_jpeg.h"

namespace kavra {
namespace {

// Tile marks: no JPEG box yet, only boxes that decoded exactly, or at least one that did not; once
// bad, a tile never returns to good.
constexpr std::uint8_t kTanpaJpeg = 0, kJpegSah = 1, kJpegBuruk = 2;

// Adds the squared colour error of the decoded box (at its own size) to each tile it covers.
void tambahGalat(const Citra& c, const RekamanKotak& r, std::span<const std::uint8_t> asli,
                 int lebar, int kolom, std::vector<double>& galat) {
  for (int y = 0; y < r.h; ++y) {
    const std::uint8_t* a = asli.data() + (static_cast<std::size_t>(r.y + y) * lebar + r.x) * 4;
    const std::uint8_t* d = c.data + static_cast<std::size_t>(y) * c.jarak;
    const std::size_t baris = static_cast<std::size_t>((r.y + y) / kTinggiPetak) * kolom;
    for (int x0 = 0; x0 < r.w;) {
      // Ends the segment at the next tile border: with tiles 64 wide and r.x = 60, the first
      // segment is min(r.w, 64 − 60) = 4 columns.
      const int ujung = std::min(r.w, ((r.x + x0) / kLebarPetak + 1) * kLebarPetak - r.x);
      long long jumlah = 0;
      for (int x = x0; x < ujung; ++x) {
        for (int k = 0; k < 3; ++k) {
          const int e = int(a[x * 4 + k]) - int(d[x * 4 + k]);
          jumlah += e * e;
        }
      }
      galat[baris + static_cast<std::size_t>((r.x + x0) / kLebarPetak)] += double(jumlah);
      x0 = ujung;
    }
  }
}

}  // namespace

void tandaiJpegCukup(std::span<const std::vector<std::uint8_t>> pesan,
                     std::span<const std::uint8_t> asli, int lebar, int tinggi, double psnrMin,
                     PetaUbah& cukup) {
  const GridPetak g = gridPetak(lebar, tinggi);
  cukup.assign(static_cast<std::size_t>(g.jumlah()), 0);
  if (!ukuranCocok(asli, lebar, tinggi)) return;
  std::vector<std::uint8_t> keadaan(cukup.size(), kTanpaJpeg);
  std::vector<double> galat(cukup.size(), 0);
  UraiJpeg urai;
  for (const auto& m : pesan) {
    auto bb = PembacaBingkai::buka(m);
    if (!bb || bb->kepala().lebar != lebar || bb->kepala().tinggi != tinggi) continue;
    RekamanKotak r;
    while (true) {
      auto ada = bb->berikut(r);
      if (!ada || !*ada) break;
      // Non-JPEG boxes and boxes reaching past the picture leave the marks untouched.
      if (r.kode != kKodeJpeg || r.w <= 0 || r.h <= 0 || r.x + r.w > lebar || r.y + r.h > tinggi) {
        continue;
      }
      const auto c = urai.urai(r.isi, r.w, r.h);
      // A scaled box decodes smaller than r.w × r.h, so it fails here.
      const bool sah = c && c->lebar == r.w && c->tinggi == r.h && c->jenis == Citra::Jenis::BGRA;
      if (sah) tambahGalat(*c, r, asli, lebar, g.kolom, galat);
      for (int ty = r.y / kTinggiPetak; ty * kTinggiPetak < r.y + r.h; ++ty) {
        for (int tx = r.x / kLebarPetak; tx * kLebarPetak < r.x + r.w; ++tx) {
          auto& s = keadaan[static_cast<std::size_t>(ty * g.kolom + tx)];
          s = sah && s != kJpegBuruk ? kJpegSah : kJpegBuruk;
        }
      }
    }
  }
  for (int n = 0; n < g.jumlah(); ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (keadaan[i] != kJpegSah) continue;
    const Kotak k = kotakKe(n, g.kolom, lebar, tinggi);
    // PSNR over the tile's three colour channels: mse <= 255² / 10^(psnr / 10).
    const double batas =
        255.0 * 255.0 / std::pow(10.0, psnrMin / 10) * 3.0 * k.lebar() * k.tinggi();
    // At psnrMin 40 the per-sample bound is 65025 / 10⁴ ≈ 6.5, so a 64 × 32 tile passes while its
    // summed error stays within about 39951.
    cukup[i] = galat[i] <= batas;
  }
}

}  // namespace kavra
