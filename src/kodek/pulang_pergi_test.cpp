// Round trip of the whole codec: compose frames from a picture, paint them onto a canvas, and
// compare the canvas with the picture at every quality level.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "bantu/gambar_uji.h"
#include "bantu/kodek_uji.h"
#include "bantu/psnr_uji.h"
#include "kodek/bingkai.h"
#include "kodek/kanvas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

using uji::Bita;

// The picture as the viewer should see it: grey levels turn every pixel into its luma.
Bita harapan(const Bita& g, bool abu) {
  Bita h = g;
  if (!abu) return h;
  for (std::size_t i = 0; i < h.size(); i += 4) {
    const std::uint8_t y = static_cast<std::uint8_t>(bacaWarna(&h[i], true) & 0xFF);
    h[i] = h[i + 1] = h[i + 2] = y;
  }
  return h;
}

int jumlahWarna(const Bita& g, int lebar, int x, int y, int w, int h, bool abu) {
  std::set<std::uint32_t> s;
  for (int i = y; i < y + h; ++i) {
    for (int j = x; j < x + w; ++j) s.insert(bacaWarna(&g[(std::size_t(i) * lebar + j) * 4], abu));
  }
  return static_cast<int>(s.size());
}

struct Kasus {
  int tingkat;
  double psnrMin;
};

class PulangPergiUji : public ::testing::TestWithParam<Kasus> {
 protected:
  // Paints the messages in order and checks every exact box: solid boxes and palette boxes
  // whose box holds no more colours than the palette limit must match the picture exactly.
  void terapkanDanPeriksa(const HasilSusun& h, const Bita& gambar, int lebar, bool halus) {
    const TingkatMutu& t = tingkatMutu[GetParam().tingkat];
    const Bita harap = harapan(gambar, t.abu);
    for (const auto& pesan : h.pesan) ASSERT_TRUE(kanvas.gambar(pesan)) << "pesan rusak";
    const int batas = halus ? 256 : t.palet;
    for (const auto& pesan : h.pesan) {
      auto pb = PembacaBingkai::buka(pesan);
      ASSERT_TRUE(pb);
      RekamanKotak r;
      while (*pb->berikut(r)) {
        if (r.kode == kKodeJpeg) continue;
        if (r.kode == kKodePng && jumlahWarna(gambar, lebar, r.x, r.y, r.w, r.h, t.abu) > batas) {
          continue;
        }
        for (int i = r.y; i < r.y + r.h; ++i) {
          const std::size_t a = (std::size_t(i) * lebar + r.x) * 4, n = std::size_t(r.w) * 4;
          for (std::size_t k = a; k < a + n; k += 4) {
            ASSERT_EQ(std::memcmp(&kanvas.piksel[k], &harap[k], 3), 0)
                << "code " << int(r.kode) << " box " << r.x << "," << r.y << " pixel " << k / 4;
          }
        }
      }
    }
  }

  double psnr(const Bita& gambar) {
    return uji::psnr(kanvas.piksel, harapan(gambar, tingkatMutu[GetParam().tingkat].abu));
  }

  Kanvas kanvas;
};

TEST_P(PulangPergiUji, GambarUtuhLaluPerubahanLaluPenghalusan) {
  const int lebar = 640, tinggi = 400;
  const TingkatMutu& t = tingkatMutu[GetParam().tingkat];
  const Bita awal = uji::gambarDesktop(lebar, tinggi, 300, 100, 260, 200);
  PenyusunBingkai penyusun;
  const PetaUbah semua = petaUbah({}, awal, lebar, tinggi);
  HasilSusun h = penyusun.susun(awal, lebar, tinggi, semua, false, t, 320, 200);
  ASSERT_FALSE(h.pesan.empty());
  terapkanDanPeriksa(h, awal, lebar, false);
  for (std::size_t i = 3; i < kanvas.piksel.size(); i += 4) ASSERT_EQ(kanvas.piksel[i], 255);
  EXPECT_GE(psnr(awal), GetParam().psnrMin);
  EXPECT_EQ(kanvas.nomor.muat(), static_cast<std::int64_t>(h.pesan.size()));
  // Coarse tiles exist exactly when the level refines and something went out as JPEG.
  const bool adaKasar = std::count(h.kasar.begin(), h.kasar.end(), 1) > 0;
  EXPECT_EQ(adaKasar, t.diam > 0 && h.jumlahKode[kKodeJpeg] > 0);

  // A change inside the photo window and on the text, against the previous picture.
  Bita baru = uji::gambarDesktop(lebar, tinggi, 300, 100, 260, 200, 7);
  std::copy(awal.begin(), awal.begin() + std::ptrdiff_t(lebar) * 100 * 4, baru.begin());
  for (int x = 0; x < 64; ++x) baru[(std::size_t(50) * lebar + x) * 4] ^= 0x40;
  const PetaUbah peta = petaUbah(awal, baru, lebar, tinggi);
  HasilSusun h2 = penyusun.susun(baru, lebar, tinggi, peta, false, t, 0, 0);
  terapkanDanPeriksa(h2, baru, lebar, false);
  EXPECT_GE(psnr(baru), GetParam().psnrMin);

  // Refinement of the coarse tiles: nothing is coarse afterwards and fidelity does not drop.
  const double sebelum = psnr(baru);
  PetaUbah kasar = h2.kasar;
  for (std::size_t i = 0; i < kasar.size(); ++i) kasar[i] |= h.kasar[i] && !peta[i];
  if (std::count(kasar.begin(), kasar.end(), 1) > 0) {
    HasilSusun h3 = penyusun.susun(baru, lebar, tinggi, kasar, true, t, 0, 0);
    terapkanDanPeriksa(h3, baru, lebar, true);
    EXPECT_EQ(std::count(h3.kasar.begin(), h3.kasar.end(), 1), 0);
    EXPECT_GE(psnr(baru), sebelum);
  }
}

TEST_P(PulangPergiUji, PerubahanBesarDibagiDuaPesanTetapTepat) {
  // A wide photo window with a hole of text next to the pointer: the photo region covers the
  // hole's exact boxes, which must be painted after it even when it travels in the second
  // message.
  const int lebar = 1280, tinggi = 720;
  const TingkatMutu& t = tingkatMutu[GetParam().tingkat];
  Bita g = uji::gambarDesktop(lebar, tinggi, 40, 60, 1200, 600, 3);
  const Bita teks = uji::gambarDesktop(lebar, tinggi, 0, 0, 0, 0);
  for (int y = 96; y < 256; ++y) {
    const std::size_t a = (std::size_t(y) * lebar + 64) * 4;
    std::copy(teks.begin() + a, teks.begin() + a + 192 * 4, g.begin() + a);
  }
  HasilSusun h = susunBingkai(g, lebar, tinggi, petaUbah({}, g, lebar, tinggi), false, t, 160, 176);
  std::size_t total = 0;
  for (const auto& p : h.pesan) total += p.size();
  if (total > kBatasBelah + 14) {
    EXPECT_EQ(h.pesan.size(), 2u);
  }
  terapkanDanPeriksa(h, g, lebar, false);
  EXPECT_GE(psnr(g), GetParam().psnrMin - 1);
}

INSTANTIATE_TEST_SUITE_P(SetiapTingkat, PulangPergiUji,
                         ::testing::Values(Kasus{0, 30}, Kasus{1, 28}, Kasus{2, 18}, Kasus{3, 19},
                                           Kasus{4, 20}),
                         [](const auto& i) { return "tingkat" + std::to_string(i.param.tingkat); });

}  // namespace
}  // namespace kavra
