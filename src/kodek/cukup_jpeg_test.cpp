#include "kodek/cukup_jpeg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bantu/gambar_uji.h"
#include "kodek/bingkai.h"
#include "kodek/kode_jpeg.h"
#include "kodek/tulis_bingkai.h"

namespace kavra {
namespace {

using uji::GambarUji;

constexpr int kW = 200, kH = 70;  // a 4 x 3 grid with partial tiles at the right and bottom

// Left half a smooth gradient (JPEG keeps it close), right half noise (JPEG loses much of it).
GambarUji gambarCampur() {
  GambarUji p(kW, kH);
  std::uint32_t a = 11;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      a = a * 1103515245u + 12345u;
      const std::uint32_t n = x < 128 ? 0 : (a >> 16) & 0xff;
      p.titik(x, y, (std::uint32_t(x) & 0xff) << 16 | ((y * 2) & 0xff) << 8 | n);
    }
  }
  return p;
}

KotakJadi jpeg(const GambarUji& p, Kotak r, int skala, int mutu) {
  auto isi = kodeJpegKotak(p.data, p.lebar, r, skala, mutu, false, true);
  EXPECT_TRUE(isi.has_value());
  return KotakJadi{r, kKodeJpeg, isi ? *isi : std::vector<std::uint8_t>{}};
}

TEST(JpegCukup, HanyaPetakJpegYangDekatDitandai) {
  const GambarUji p = gambarCampur();
  struct Kasus {
    const char* nama;
    std::vector<KotakJadi> kotak;
    std::vector<std::uint8_t> harap;  // 4 x 3 tiles
  };
  const std::vector<Kasus> kasus = {
      {"one box over all: smooth tiles pass, noisy ones do not",
       {jpeg(p, {0, 0, kW, kH}, 100, 90)},
       {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
      {"low quality misses the bound everywhere", {jpeg(p, {0, 0, kW, kH}, 100, 5)}, {}},
      {"a scaled box is never trusted", {jpeg(p, {0, 0, 128, 64}, 50, 95)}, {}},
      {"one tile of a partial row, the rest untouched",
       {jpeg(p, {64, 64, 128, kH}, 100, 90)},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"not a JPEG box", {KotakJadi{{0, 0, 64, 32}, kKodeWarna, {1, 2, 3}}}, {}},
  };
  for (const auto& k : kasus) {
    const std::vector<std::vector<std::uint8_t>> pesan = {tulisBingkai(kW, kH, k.kotak)};
    PetaUbah cukup;
    tandaiJpegCukup(pesan, p.data, kW, kH, 40, cukup);
    const auto harap = k.harap.empty() ? std::vector<std::uint8_t>(12, 0) : k.harap;
    EXPECT_EQ(cukup, harap) << k.nama;
  }
}

// A tile flagged by one box and touched again by a scaled one is not trusted.
TEST(JpegCukup, KotakBerskalaMembatalkanPetakYangDisentuhnya) {
  const GambarUji p = gambarCampur();
  const std::vector<std::vector<std::uint8_t>> pesan = {
      tulisBingkai(kW, kH, std::vector<KotakJadi>{jpeg(p, {0, 0, 128, 64}, 100, 90)}),
      tulisBingkai(kW, kH, std::vector<KotakJadi>{jpeg(p, {0, 0, 64, 32}, 50, 95)})};
  PetaUbah cukup;
  tandaiJpegCukup(pesan, p.data, kW, kH, 40, cukup);
  EXPECT_EQ(cukup, (std::vector<std::uint8_t>{0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kavra
