// Copy boxes and compact palette boxes against the viewer's canvas: a change sent with them
// paints the same canvas as the new picture itself, and damaged boxes are clear errors.
#include "kodek/kotak_salin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bantu/gambar_uji.h"
#include "bantu/kodek_uji.h"
#include "kodek/bingkai.h"
#include "kodek/kanvas.h"
#include "kodek/mutu.h"
#include "kodek/palet_ringkas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

using uji::GambarUji;

// Not a multiple of the tile size, so the last tile column and row are cut.
constexpr int kW = 300;
constexpr int kH = 200;
constexpr std::uint32_t kLatar = 0x2E5A88;

// Text lines in two colours; line n always looks the same, wherever it is drawn.
void tulisBaris(GambarUji& p, Kotak area, int pertama, int geserY = 0) {
  p.isi(area, 0xFFFFFF);
  for (int y = area.atas; y < area.bawah; ++y) {
    const int baris = (y - area.atas + geserY) / 12 + pertama;
    const int dalam = (y - area.atas + geserY) % 12;
    if (dalam >= 9) continue;
    for (int x = area.kiri; x < area.kanan; ++x) {
      const int sel = (x - area.kiri) / 7;
      // The pattern bits depend only on the line number and cell index, so the same line gives the
      // same pixels at any height; `dalam` plus the column picks which bit is read.
      const unsigned h = static_cast<unsigned>(baris * 131 + sel * 31) * 2654435761u;
      if ((x - area.kiri) % 7 < 5 && ((h >> (dalam + (x - area.kiri) % 7)) & 1)) {
        p.titik(x, y, 0x101010);
      }
    }
  }
}

GambarUji jendela(int x, int y) {
  GambarUji p(kW, kH, kLatar);
  p.isi({x, y, x + 110, y + 8}, 0xDDDDDD);
  tulisBaris(p, {x, y + 8, x + 110, y + 80}, 3);
  return p;
}

struct Kasus {
  std::string nama;
  std::function<GambarUji()> lama, baru;
  bool salin;  // a copy box must carry the change
};

std::vector<Kasus> kasus() {
  const Kotak term{10, 10, 260, 190};
  // Returns a factory, so each case builds fresh pictures when it runs.
  const auto terminal = [term](int pertama, int geser) {
    return [=] {
      GambarUji p(kW, kH, kLatar);
      tulisBaris(p, term, pertama, geser);
      return p;
    };
  };
  return {
      {"glyph", terminal(0, 0),
       [=] {
         // A change of a few pixels inside the text field, expected to be sent without any copy
         // box.
         GambarUji p = terminal(0, 0)();
         p.isi({100, 40, 104, 47}, 0x101010);
         p.titik(102, 43, 0xFFFFFF);
         return p;
       },
       false},
      {"scroll up 3 rows", terminal(0, 0), terminal(0, 3), true},
      {"scroll one line down", terminal(1, 0), terminal(0, 0), true},
      {"window move", [] { return jendela(40, 30); }, [] { return jendela(67, 41); }, true},
      {"window to the bottom right edge", [] { return jendela(150, 90); },
       [] { return jendela(kW - 110, kH - 80); }, true},
      {"window from the top left corner", [] { return jendela(0, 0); },
       [] { return jendela(21, 3); }, true},
  };
}

::testing::AssertionResult sama(Kanvas& k, const GambarUji& p) {
  // The canvas lock is held for the compare; only the first three bytes of each pixel are
  // compared, and a mismatch is reported as x,y within a kW-wide picture.
  std::lock_guard l(k.mu);
  if (k.lebar != p.lebar || k.tinggi != p.tinggi) return ::testing::AssertionFailure() << "size";
  for (std::size_t i = 0; i < p.data.size(); i += 4) {
    if (std::memcmp(&k.piksel[i], &p.data[i], 3) != 0) {
      return ::testing::AssertionFailure() << "pixel " << (i / 4) % kW << "," << (i / 4) / kW;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TambahanKawat, PerubahanDenganSalinanDanKotakRingkasMelukisGambarBaru) {
  // One canvas and one stream for every case, as in a session.
  Kanvas kanvas;
  PemampatRingkas ringkas;
  PenyusunBingkai penyusun;
  const TingkatMutu& t = barisMutu(0);
  const auto kirim = [&](const HasilSusun& h) {
    for (const auto& m : h.pesan) ASSERT_TRUE(kanvas.gambar(m)) << "frame";
  };
  for (const Kasus& k : kasus()) {
    SCOPED_TRACE(k.nama);
    const GambarUji lama = k.lama(), baru = k.baru();
    // Every tile flagged, so the first frame sends the whole old picture and the canvas starts
    // equal to `lama`.
    const PetaUbah semua(static_cast<std::size_t>(gridPetak(kW, kH).jumlah()), 1);
    kirim(penyusun.susun(lama.span(), kW, kH, semua, false, t, 0, 0, {}, {{}, &ringkas}));
    ASSERT_TRUE(sama(kanvas, lama));

    // `ref` stands for what the viewer holds; siapkanSalin applies the copies to it and clears the
    // tiles they completed from `peta`, so the frame built next sends only what remains. An empty
    // takPasti has the wrong size, so no tile counts as lossy.
    std::vector<std::uint8_t> ref = lama.data;
    PetaUbah peta = petaUbah(ref, baru.span(), kW, kH);
    const auto salin = siapkanSalin(ref, baru.span(), kW, kH, peta, {});
    const HasilSusun h =
        penyusun.susun(baru.span(), kW, kH, peta, false, t, 0, 0, ref, {salin, &ringkas});
    kirim(h);
    EXPECT_TRUE(sama(kanvas, baru));
    EXPECT_EQ(h.jumlahKode[kKodeSalin] > 0, k.salin);
    EXPECT_EQ(h.jumlahKode[kKodePng], 0);  // small palette boxes all went compact

    // Against the plain frame of the same change: the copy saves bytes.
    if (k.salin) {
      PetaUbah petaPolos = petaUbah(lama.span(), baru.span(), kW, kH);
      const HasilSusun polos =
          susunBingkai(baru.span(), kW, kH, petaPolos, false, t, 0, 0, lama.span());
      // The copy frame's first message must be under half the size of the frame that sends the
      // same change without copies.
      EXPECT_LT(h.pesan[0].size() * 2, polos.pesan[0].size());
    }
  }
}

TEST(TambahanKawat, SalinanTidakMembacaPetakYangMasihLossy) {
  const GambarUji lama = jendela(40, 30), baru = jendela(67, 41);
  // Every tile flagged as held lossy, so every copy source reads a lossy tile and is rejected;
  // nothing is found and neither `ref` nor `peta` may change.
  PetaUbah takPasti(static_cast<std::size_t>(gridPetak(kW, kH).jumlah()), 1);
  std::vector<std::uint8_t> ref = lama.data;
  PetaUbah peta = petaUbah(ref, baru.span(), kW, kH);
  const PetaUbah petaAwal = peta;
  EXPECT_TRUE(siapkanSalin(ref, baru.span(), kW, kH, peta, takPasti).empty());
  EXPECT_EQ(ref, lama.data);
  EXPECT_EQ(peta, petaAwal);
}

TEST(TambahanKawat, KotakTambahanRusakGalatJelasDanBingkaiBerikutTetapDilukis) {
  using uji::RakitBingkai;
  const std::vector<std::uint8_t> merah = {0xFF, 0, 0};
  struct Rusak {
    const char* nama;
    unsigned x, y, w, h;
    std::uint8_t kode;
    std::vector<std::uint8_t> isi;
    const char* galat;
  };
  // Each damaged box is checked against the error text it must give: source x 30 plus width 40
  // reaches 70 on a 64-wide canvas, target y 60 plus height 10 reaches 70 on a 64-high one, and a
  // 3-byte payload is not the 4 bytes a copy needs.
  const Rusak daftar[] = {
      {"copy source past the right edge",
       0,
       0,
       40,
       10,
       kKodeSalin,
       {30, 0, 0, 0},
       "salin di luar kanvas"},
      {"copy target past the bottom",
       0,
       60,
       10,
       10,
       kKodeSalin,
       {0, 0, 0, 0},
       "salin di luar kanvas"},
      {"copy with a short payload", 0, 0, 8, 8, kKodeSalin, {1, 2, 3}, "salin: isi 3 byte"},
      {"compact box of garbage",
       0,
       0,
       8,
       8,
       kKodeRingkas,
       {1, 2, 3, 4, 5, 6},
       "palet ringkas rusak"},
  };
  for (const Rusak& r : daftar) {
    SCOPED_TRACE(r.nama);
    Kanvas k;
    ASSERT_TRUE(k.gambar(RakitBingkai(64, 64, 1).kotak(0, 0, 64, 64, kKodeWarna, merah).b));
    const auto sebelum = k.piksel;
    const auto b =
        RakitBingkai(64, 64, 2).kotak(r.x, r.y, r.w, r.h, r.kode, r.isi).kotak(0, 0, 1, 1, 1, {}).b;
    auto g = k.gambar(b);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().teks, r.galat);
    EXPECT_EQ(k.piksel, sebelum);
    EXPECT_EQ(k.nomor.muat(), 1);
    const std::vector<std::uint8_t> hijau = {0, 0xFF, 0};
    // A later valid frame must still draw and bring `nomor` to 2.
    EXPECT_TRUE(k.gambar(RakitBingkai(64, 64, 1).kotak(0, 0, 2, 2, kKodeWarna, hijau).b));
    EXPECT_EQ(k.nomor.muat(), 2);
  }
}

}  // namespace
}  // namespace kavra
