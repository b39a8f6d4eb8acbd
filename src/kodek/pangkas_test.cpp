#include "kodek/pangkas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "bantu/gambar_uji.h"
#include "bantu/psnr_uji.h"
#include "kodek/kanvas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

using uji::GambarUji;

constexpr int kW = 300, kH = 150;  // partial tiles at the right and bottom edges

// Palette boxes always stay PNG at this level, so every frame decodes exactly.
constexpr TingkatMutu kTepat{"uji", 100, 45, 80, 256, 1'000'000, 30, false, 350};

// Text-like content: a light background with dark strokes and a blue word now and then.
void tulisTeks(GambarUji& p, Kotak r, int benih) {
  for (int y = r.atas; y < r.bawah; ++y) {
    for (int x = r.kiri; x < r.kanan; ++x) {
      const int baris = (y + benih) / 12, dlm = (y + benih) % 12;
      const int h = (x / 6 + baris * 13 + benih) % 11;
      const bool gores = dlm > 2 && dlm < 10 && (x % 6) < 4 && ((dlm + h) % 5) < 3 && h != 0;
      p.titik(x, y, gores ? (h == 3 ? 0x1060c0 : 0x202020) : 0xfbfbfb);
    }
  }
}

GambarUji layarTeks() {
  GambarUji p(kW, kH, 0xfbfbfb);
  tulisTeks(p, {0, 0, kW, kH}, 0);
  return p;
}

// A frame of the tiles that differ, cropped against `sebelum` when asked.
HasilSusun susunBeda(const GambarUji& sebelum, const GambarUji& kini, bool pangkas) {
  const PetaUbah peta = petaUbah(sebelum.span(), kini.span(), kW, kH);
  return susunBingkai(kini.span(), kW, kH, peta, false, kTepat, 0, 0,
                      pangkas ? sebelum.span() : std::span<const std::uint8_t>{});
}

std::size_t ukuran(const HasilSusun& h) {
  std::size_t n = 0;
  for (const auto& m : h.pesan) n += m.size();
  return n;
}

struct Kasus {
  std::string nama;
  std::function<void(GambarUji&)> ubah;
};

TEST(PangkasKotak, BingkaiTerpangkasMelukisKanvasSamaDenganGambarUtuh) {
  const std::vector<Kasus> kasus = {
      {"glyph",
       [](GambarUji& p) {
         p.isi({101, 41, 106, 50}, 0x202020);
       }},
      {"glyph and cursor apart",
       [](GambarUji& p) {
         p.isi({10, 70, 15, 79}, 0x202020);
         p.isi({250, 70, 256, 80}, 0x000000);
       }},
      {"scroll by three rows",
       [](GambarUji& p) {
         GambarUji q = p;
         for (int y = 0; y < kH - 3; ++y) {
           for (int x = 0; x < kW; ++x) p.titik(x, y, q.rgb(x, y + 3));
         }
         p.isi({0, kH - 3, kW, kH}, 0xfbfbfb);
       }},
      {"window moved",
       [](GambarUji& p) {
         tulisTeks(p, {40, 30, 160, 110}, 0);  // uncover the old place
         p.isi({43, 32, 163, 42}, 0x2d2d30);
         tulisTeks(p, {43, 42, 163, 112}, 5);
       }},
      {"screen edges",
       [](GambarUji& p) {
         p.isi({0, 0, 3, 4}, 0x1060c0);
         p.isi({kW - 4, kH - 5, kW, kH}, 0x202020);
         p.titik(kW - 1, 0, 0x000000);
       }},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    GambarUji sebelum = layarTeks();
    if (k.nama == "window moved") {
      sebelum.isi({40, 30, 160, 40}, 0x2d2d30);
      tulisTeks(sebelum, {40, 40, 160, 110}, 5);
    }
    GambarUji kini = sebelum;
    k.ubah(kini);

    Kanvas kanvas;
    const PetaUbah semua(static_cast<std::size_t>(gridPetak(kW, kH).jumlah()), 1);
    for (const auto& m : susunBingkai(sebelum.span(), kW, kH, semua, false, kTepat, 0, 0).pesan) {
      ASSERT_TRUE(kanvas.gambar(m));
    }
    const HasilSusun dipangkas = susunBeda(sebelum, kini, true);
    for (const auto& m : dipangkas.pesan) ASSERT_TRUE(kanvas.gambar(m));
    {
      std::lock_guard l(kanvas.mu);
      EXPECT_TRUE(kanvas.piksel == kini.data);
    }
    EXPECT_LE(ukuran(dipangkas), ukuran(susunBeda(sebelum, kini, false)));
  }
}

TEST(PangkasKotak, SatuGlifMengirimSedikitPikselDanPerubahanJauhTerpisah) {
  const GambarUji sebelum = layarTeks();
  GambarUji kini = sebelum;
  kini.isi({101, 41, 106, 50}, 0x202020);
  std::vector<RencanaKotak> k{{{64, 32, 128, 64}, kKelasPalet, 0}};
  pangkasKotak(sebelum.span(), kini.span(), kW, k);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].r, kotakBeda(sebelum.span(), kini.span(), kW, {64, 32, 128, 64}));
  EXPECT_LE(k[0].r.lebar() * k[0].r.tinggi(), 5 * 9);

  // Two changes seven tiles apart in one run: two small boxes, not one 7-tile-wide one.
  kini.isi({10, 70, 12, 72}, 0x1060c0);
  kini.isi({250, 70, 252, 72}, 0x1060c0);
  std::vector<RencanaKotak> lari{{{0, 64, 256, 96}, kKelasPalet, 0}};
  pangkasKotak(sebelum.span(), kini.span(), kW, lari);
  ASSERT_EQ(lari.size(), 2u);
  EXPECT_EQ(lari[0].r, (Kotak{10, 70, 12, 72}));
  EXPECT_EQ(lari[1].r, (Kotak{250, 70, 252, 72}));

  // A photo region shrinks to its changed pixels. A palette box still under it keeps its whole
  // tile; one that the shrunk region left is cropped like any other. Solid boxes and boxes
  // without a difference stay whole.
  std::vector<RencanaKotak> k2{{{0, 0, 192, 64}, kKelasFoto, 0},
                               {{64, 32, 128, 64}, kKelasPalet, 0},
                               {{128, 32, 256, 64}, kKelasPalet, 0},
                               {{128, 64, 192, 96}, kKelasPolos, 0xfbfbfb},
                               {{192, 96, 256, 128}, kKelasPalet, 0}};
  kini.isi({240, 50, 243, 53}, 0x1060c0);
  auto harap = k2;
  harap[0].r = {101, 41, 106, 50};
  harap[2].r = {240, 50, 243, 53};
  pangkasKotak(sebelum.span(), kini.span(), kW, k2);
  EXPECT_EQ(k2, harap);
}

// A photo region over a window whose edges are still: the frame sends only the changed pixels,
// leaves the rest of the canvas as it was and costs fewer bytes than the whole tiles.
TEST(PangkasKotak, DaerahFotoHanyaMengirimPikselYangBerubah) {
  const auto video = [](GambarUji& p, int t) {
    for (int y = 37; y < 121; ++y) {
      for (int x = 70; x < 230; ++x) {
        const auto c = [](double v) { return static_cast<std::uint32_t>(128 + 100 * std::sin(v)); };
        p.titik(x, y, c((x + t) / 9.0) << 16 | c((y - t) / 7.0) << 8 | c((x + y + t) / 13.0));
      }
    }
  };
  GambarUji sebelum(kW, kH, 0x336699);
  video(sebelum, 0);
  GambarUji kini = sebelum;
  video(kini, 7);

  Kanvas kanvas;
  const PetaUbah semua(static_cast<std::size_t>(gridPetak(kW, kH).jumlah()), 1);
  for (const auto& m : susunBingkai(sebelum.span(), kW, kH, semua, false, kTepat, 0, 0).pesan) {
    ASSERT_TRUE(kanvas.gambar(m));
  }
  std::vector<std::uint8_t> awal;
  {
    std::lock_guard l(kanvas.mu);
    awal = kanvas.piksel;
  }
  const HasilSusun dipangkas = susunBeda(sebelum, kini, true);
  EXPECT_LT(ukuran(dipangkas), ukuran(susunBeda(sebelum, kini, false)));
  for (const auto& m : dipangkas.pesan) ASSERT_TRUE(kanvas.gambar(m));
  std::lock_guard l(kanvas.mu);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (x >= 70 && x < 230 && y >= 37 && y < 121) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
      ASSERT_TRUE(std::equal(&kanvas.piksel[i], &kanvas.piksel[i] + 4, &awal[i]))
          << "pixel " << x << "," << y << " outside the change was repainted";
    }
  }
  EXPECT_GE(uji::psnr(kanvas.piksel, kini.data), 30.0);
}

TEST(PetaUbahDalam, HanyaMembandingkanPetakDiBawahPersegiDanMenyalinPetakBertanda) {
  const GambarUji a = layarTeks();
  GambarUji b = a;
  b.titik(5, 5, 0xff0000);      // tile 0, named
  b.titik(200, 100, 0xff0000);  // tile (3, 3), not named: the caller vouched it is unchanged
  PetaUbah peta;
  const std::vector<Kotak> ubah{{0, 0, 10, 10}, {260, 120, 400, 400}};
  petaUbahDalam(a.span(), b.span(), kW, kH, ubah, peta);
  const GridPetak g = gridPetak(kW, kH);
  ASSERT_EQ(peta.size(), static_cast<std::size_t>(g.jumlah()));
  for (int i = 0; i < g.jumlah(); ++i) EXPECT_EQ(peta[i], i == 0 ? 1 : 0) << i;

  // Another size marks every tile.
  petaUbahDalam(std::span(a.data).first(40), b.span(), kW, kH, ubah, peta);
  EXPECT_EQ(std::count(peta.begin(), peta.end(), 1), g.jumlah());

  GambarUji ref = a;
  PetaUbah satu(static_cast<std::size_t>(g.jumlah()), 0);
  satu[0] = 1;
  salinPetak(b.span(), ref.data, kW, kH, satu);
  EXPECT_EQ(ref.rgb(5, 5), 0xff0000u);
  EXPECT_EQ(ref.rgb(200, 100), a.rgb(200, 100));
}

}  // namespace
}  // namespace kavra
