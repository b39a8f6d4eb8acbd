#include "kodek/susun_bingkai.h"

#include <gtest/gtest.h>

#include "bantu/gambar_uji.h"
#include "bantu/psnr_uji.h"
#include "kodek/bagi_pesan.h"
#include "kodek/kanvas.h"
#include "kodek/kode_jpeg.h"
#include "kodek/palet_ringkas.h"
#include "kodek/penulis_png.h"
#include "kodek/peta_ubah.h"
#include "kodek/tulis_bingkai.h"

namespace kavra {
namespace {

KotakJadi kotak(Kotak r, std::uint8_t kode, std::size_t panjang) {
  return KotakJadi{r, kode, std::vector<std::uint8_t>(panjang, 0x5A), false};
}

std::vector<std::uint32_t> u(std::initializer_list<std::uint32_t> v) { return v; }

TEST(TulisBingkai, ContohLengkapDuaPuluhTigaBita) {
  const std::vector<KotakJadi> k{KotakJadi{{0, 0, 64, 32}, 1, {0x33, 0x66, 0x99}, false}};
  const std::vector<std::uint8_t> harap{0x03, 0xA0, 0x05, 0x84, 0x03, 0x01, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x40, 0x00, 0x20, 0x00, 0x01,
                                        0x03, 0x00, 0x00, 0x00, 0x33, 0x66, 0x99};
  const auto b = tulisBingkai(1440, 900, k);
  EXPECT_EQ(b, harap);
  EXPECT_EQ(b.capacity(), b.size());
  EXPECT_EQ(tulisBingkai(1440, 900, std::span<const KotakJadi>()),
            (std::vector<std::uint8_t>{3, 0xA0, 5, 0x84, 3, 0, 0}));
}

TEST(TulisBingkai, CatatanMengikutiUrutanDaftarDenganPanjangnya) {
  const std::vector<KotakJadi> k{kotak({1, 2, 301, 202}, 0, 300),
                                 kotak({0x1234, 7, 0x1240, 9}, 2, 5)};
  const auto b = tulisBingkai(0x1300, 0x20, k);
  ASSERT_EQ(b.size(), 7u + 13 + 300 + 13 + 5);
  EXPECT_EQ(b[7], 1);
  EXPECT_EQ(b[11], 44);  // w = 300 = 0x12C, low byte
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(b[15], 0);
  EXPECT_EQ(b[16], 44);  // length 300
  EXPECT_EQ(b[17], 1);
  const std::size_t r2 = 7 + 13 + 300;
  EXPECT_EQ(b[r2], 0x34);
  EXPECT_EQ(b[r2 + 1], 0x12);
  EXPECT_EQ(b[r2 + 4], 12);
  EXPECT_EQ(b[r2 + 8], 2);
  EXPECT_EQ(b[r2 + 9], 5);
}

TEST(BagiPesan, PerubahanKecilTunggalAtauJauhTetapDalamSatuPesan) {
  UrutanPesan u;
  // 49152 bytes on the wire exactly: 3 boxes of 16371 payload + 13 + 7 header not counted.
  std::vector<KotakJadi> pas{kotak({0, 0, 64, 32}, 1, 16371), kotak({64, 0, 128, 32}, 1, 16371),
                             kotak({128, 0, 192, 32}, 1, 16371)};
  bagiPesan(pas, 0, 0, u);
  EXPECT_EQ(u.pertama.size(), 3u);
  EXPECT_TRUE(u.kedua.empty());
  std::vector<KotakJadi> satu{kotak({0, 0, 64, 32}, 0, 100000)};
  bagiPesan(satu, 0, 0, u);
  EXPECT_EQ(u.pertama, ::kavra::u({0}));
  EXPECT_TRUE(u.kedua.empty());
  std::vector<KotakJadi> jauh{kotak({1000, 0, 1064, 32}, 0, 30000),
                              kotak({1064, 0, 1128, 32}, 0, 30000)};
  bagiPesan(jauh, 0, 600, u);
  EXPECT_EQ(u.pertama.size(), 2u);
  EXPECT_TRUE(u.kedua.empty());
}

TEST(BagiPesan, DelapanPuluhRibuBitaDibagiDiTujuhPuluhPersen) {
  // Distances from (0, 0): 48, 112, 176, 240, all below 400.
  std::vector<KotakJadi> k{kotak({192, 0, 256, 32}, 1, 20000), kotak({0, 0, 64, 32}, 1, 20000),
                           kotak({128, 0, 192, 32}, 1, 20000), kotak({64, 0, 128, 32}, 1, 20000)};
  UrutanPesan u;
  bagiPesan(k, 0, 0, u);
  EXPECT_EQ(u.pertama, ::kavra::u({1, 3}));
  EXPECT_EQ(u.kedua, ::kavra::u({2, 0}));
  std::vector<const KotakJadi*> semua{&k[0], &k[1], &k[2], &k[3]};
  EXPECT_EQ(panjangBingkai(semua), 80052u + 7);
}

TEST(BagiPesan, KotakTepatDiBawahJpegPesanKeduaPindahSesudahnya) {
  // The far JPEG region goes to the second message; the palette box inside it, next to the
  // pointer, would be painted over, so it follows the region. The solid box below stays first.
  std::vector<KotakJadi> k{kotak({0, 0, 1280, 256}, 0, 60000), kotak({64, 224, 128, 256}, 2, 1000),
                           kotak({64, 288, 128, 320}, 1, 3)};
  UrutanPesan u;
  bagiPesan(k, 100, 300, u);
  EXPECT_EQ(u.pertama, ::kavra::u({2}));
  EXPECT_EQ(u.kedua, ::kavra::u({0, 1}));
}

TEST(BagiPesan, PemindahanDiulangSampaiTidakAdaYangPindah) {
  // Box 0 is near but too big for the first message. Box 1 (JPEG) overlaps it and moves; box 2,
  // checked before box 1 moved, overlaps box 1 and must follow in a later pass. Box 3 stays.
  std::vector<KotakJadi> k{kotak({0, 0, 320, 64}, 0, 60000), kotak({300, 60, 400, 100}, 0, 4000),
                           kotak({380, 90, 420, 110}, 2, 100), kotak({400, 200, 464, 232}, 1, 3)};
  UrutanPesan u;
  bagiPesan(k, 400, 100, u);
  EXPECT_EQ(u.pertama, ::kavra::u({3}));
  EXPECT_EQ(u.kedua, ::kavra::u({1, 0, 2}));
}

TEST(BagiPesan, SatuPesanMenaruhJpegDuluLaluYangTerdekat) {
  std::vector<KotakJadi> k{kotak({0, 0, 64, 32}, 1, 3), kotak({1000, 500, 1064, 532}, 0, 500),
                           kotak({64, 0, 128, 32}, 2, 50), kotak({0, 32, 64, 64}, 1, 3),
                           kotak({900, 500, 964, 532}, 0, 500)};
  UrutanPesan u;
  bagiPesan(k, 10, 10, u);
  // JPEG boxes 4 (nearer) and 1; then 0 (distance 38), 3 (distance 60, like box 2: planned
  // order kept), 2.
  EXPECT_EQ(u.pertama, ::kavra::u({4, 1, 0, 3, 2}));
  EXPECT_TRUE(u.kedua.empty());
}

TEST(TandaiPetak, KotakMenandaiSetiapPetakYangDisentuhnya) {
  const int lebar = 640;  // 10 columns
  PetaUbah peta(10 * 5, 0);
  tandaiPetak({100, 40, 200, 70}, lebar, peta);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 10; ++c) {
      EXPECT_EQ(peta[r * 10 + c], (c >= 1 && c <= 3 && r >= 1 && r <= 2) ? 1 : 0) << c << "," << r;
    }
  }
  // Rectangles past the map are cut at its end.
  tandaiPetak({600, 150, 700, 300}, lebar, peta);
  EXPECT_EQ(peta[4 * 10 + 9], 1);
}

// What a viewer holds after every message of `h` is painted on `k`.
void terapkan(Kanvas& k, const HasilSusun& h) {
  for (const auto& m : h.pesan) ASSERT_TRUE(k.gambar(m));
}

::testing::AssertionResult samaDiLuar(Kanvas& k, const uji::GambarUji& p,
                                      std::initializer_list<Kotak> kecuali) {
  for (int y = 0; y < p.tinggi; ++y) {
    for (int x = 0; x < p.lebar; ++x) {
      if (std::any_of(kecuali.begin(), kecuali.end(), [&](const Kotak& r) {
            return x >= r.kiri && x < r.kanan && y >= r.atas && y < r.bawah;
          })) {
        continue;
      }
      const std::size_t i = (static_cast<std::size_t>(y) * p.lebar + x) * 4;
      if (!std::equal(&p.data[i], &p.data[i] + 3, &k.piksel[i])) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Each box is encoded by one encoder: a compact box is never made a PNG first, and a palette
// run with too many colours goes to JPEG without a PNG. The viewer paints all of it exactly.
TEST(SusunBingkai, SetiapKotakDikodekOlehSatuPenyandiSaja) {
  uji::GambarUji p(256, 64, 0xFFFFFF);
  p.tulisan(0, 0, 128, 32, 0xFFFFFF, 3);  // a palette run of two tiles
  // Tile row 1: 120 colours of their own in each tile over a flat field, so every tile is a
  // palette tile but the run of four holds 480 colours.
  for (int t = 0; t < 4; ++t) p.warnaWarni({t * 64, 32, t * 64 + 60, 34}, 120, 0x10000u * t);
  PetaUbah peta(8, 1);
  peta[2] = peta[3] = 0;
  struct Kasus {
    const char* nama;
    bool ringkas;
    int png, kodePng, kodeRingkas;
  };
  for (const Kasus k : {Kasus{"agreed", true, 0, 0, 1}, Kasus{"older viewer", false, 1, 1, 0}}) {
    SCOPED_TRACE(k.nama);
    PemampatRingkas ringkas;
    Kanvas kanvas;
    kanvas.mulaiRingkas();
    const auto png0 = penulisPNG().jumlahTulis();
    const auto jpeg0 = jumlahJpeg();
    const HasilSusun h = susunBingkai(p.data, p.lebar, p.tinggi, peta, false, barisMutu(1), 0, 0,
                                      {}, {{}, k.ringkas ? &ringkas : nullptr});
    EXPECT_EQ(penulisPNG().jumlahTulis() - png0, static_cast<std::uint64_t>(k.png));
    EXPECT_EQ(jumlahJpeg() - jpeg0, 1u);
    EXPECT_EQ(h.jumlahKode[kKodePng], k.kodePng);
    EXPECT_EQ(h.jumlahKode[kKodeRingkas], k.kodeRingkas);
    EXPECT_EQ(h.jumlahKode[kKodeJpeg], 1);
    terapkan(kanvas, h);
    EXPECT_TRUE(samaDiLuar(kanvas, p, {{128, 0, 256, 32}, {0, 32, 256, 64}}));
  }
}

// Motion in two photo areas with text between them, then stillness: one still pass leaves the
// text exact (no photo box of that pass reaches over it) and the photos at 50 dB at least, for
// a viewer with and without the extensions.
TEST(SusunBingkai, LayarDiamTepatPadaTeksDanTajamPadaFoto) {
  const Kotak fotoA{64, 64, 192, 160}, fotoB{384, 64, 512, 160};
  for (const bool tambahan : {false, true}) {
    SCOPED_TRACE(tambahan ? "agreed" : "older viewer");
    uji::GambarUji p(640, 320, 0xF4F4F4);
    uji::Acak acak(5);
    p.teks(0, 0, 640, 320, 0x202020, acak);
    PemampatRingkas ringkas;
    Kanvas kanvas;
    kanvas.mulaiRingkas();
    const TambahanSusun ext{{}, tambahan ? &ringkas : nullptr};
    const TingkatMutu& t = barisMutu(1);
    PenyusunBingkai penyusun;
    std::vector<std::uint8_t> ref;
    PetaUbah peta, diam(static_cast<std::size_t>(gridPetak(p.lebar, p.tinggi).jumlah()), 0);
    for (int langkah = 0; langkah < 6; ++langkah) {
      // Each step moves one of the two areas only.
      uji::Acak a(100 + static_cast<std::uint32_t>(langkah));
      const Kotak f = langkah % 2 ? fotoB : fotoA;
      p.foto(f.kiri, f.atas, f.kanan, f.bawah, a);
      petaUbah(ref.empty() ? std::span<const std::uint8_t>() : ref, p.data, p.lebar, p.tinggi,
               peta);
      const HasilSusun h =
          penyusun.susun(p.data, p.lebar, p.tinggi, peta, false, t, 0, 0, ref, ext);
      terapkan(kanvas, h);
      for (std::size_t i = 0; i < diam.size(); ++i) diam[i] |= h.kasar[i] | h.jpeg[i];
      ref = p.data;
    }
    const HasilSusun h =
        penyusun.susun(p.data, p.lebar, p.tinggi, diam, true, tingkatAkhir(t, 100), 0, 0, {}, ext);
    EXPECT_FALSE(h.ringkasGagal);
    terapkan(kanvas, h);
    EXPECT_TRUE(samaDiLuar(kanvas, p, {fotoA, fotoB}));
    for (const Kotak& f : {fotoA, fotoB}) {
      EXPECT_GE(uji::psnrKotak({kanvas.piksel, p.lebar, f.kiri, f.atas},
                               {p.data, p.lebar, f.kiri, f.atas}, f.lebar(), f.tinggi()),
                50);
    }
  }
}

}  // namespace
}  // namespace kavra
