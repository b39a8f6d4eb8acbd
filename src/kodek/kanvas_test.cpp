/*
 * Drives Kanvas through whole frame messages built with RakitBingkai, then reads the canvas bytes
 * back to check painting, clipping, stretching, the skipping of undecodable payloads and the
 * errors of broken frames. Most tests check three things together: the pixels, whether nomor
 * advanced, and that a failed message leaves earlier paint in place. The last test covers the
 * change record that ambilUbahan hands out with mu held.
 */
#include "kodek/kanvas.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bantu/kodek_uji.h"

namespace kavra {
namespace {

using uji::Bita;
using uji::RakitBingkai;

// Canvas pixel (x, y) as 0xAARRGGBB.
std::uint32_t piksel(const Kanvas& k, int x, int y) {
  std::uint32_t v;
  // Canvas bytes are B G R A, so a little-endian word load yields 0xAARRGGBB.
  std::memcpy(&v, k.piksel.data() + (static_cast<std::size_t>(y) * k.lebar + x) * 4, 4);
  return v;
}

// Three-byte payloads for code-1 colour boxes, read as red, green, blue.
const Bita kMerah{0xFF, 0x00, 0x00};
const Bita kBiru{0x00, 0x00, 0xFF};

TEST(Kanvas, BingkaiPertamaMembuatKanvasHitamDanMelaporkanUkuranSekali) {
  Kanvas k;
  std::vector<std::pair<int, int>> ukuran;
  k.ukuranLyr = [&](int w, int h) {
    // std::mutex is not recursive, so this only works because gambar calls back with mu released.
    std::lock_guard<std::mutex> kunci(k.mu);  // the callback may take the lock
    ukuran.emplace_back(w, h);
  };
  // A frame with no boxes still sizes the canvas and counts in nomor.
  ASSERT_TRUE(k.gambar(RakitBingkai(1440, 900, 0).b));
  EXPECT_TRUE(k.dapat);
  EXPECT_EQ(k.lebar, 1440);
  EXPECT_EQ(k.tinggi, 900);
  ASSERT_EQ(k.piksel.size(), 1440u * 900 * 4);
  // Fresh pixels are all zero, alpha included, not opaque black.
  EXPECT_EQ(piksel(k, 700, 450), 0u);
  ASSERT_TRUE(k.gambar(RakitBingkai(1440, 900, 0).b));
  ASSERT_TRUE(k.gambar(RakitBingkai(800, 600, 0).b));
  // The repeated 1440 × 900 frame adds no entry: the callback fires only when the size changes.
  EXPECT_EQ(ukuran, (std::vector<std::pair<int, int>>{{1440, 900}, {800, 600}}));
  EXPECT_EQ(k.nomor.muat(), 3);
}

TEST(Kanvas, GalatKepalaTidakMenyentuhKanvas) {
  struct Kasus {
    Bita pesan;
    const char* galat;
  };
  // 0 and 16385 are refused on either side, and the check after the loop shows that 16384 passes.
  const Kasus kasus[] = {
      {{3, 1, 0, 1, 0, 0}, "pendek"},
      {RakitBingkai(0, 900, 0).b, "ukuran 0x900"},
      {RakitBingkai(16385, 900, 0).b, "ukuran 16385x900"},
      {RakitBingkai(20, 16385, 0).b, "ukuran 20x16385"},
  };
  for (const auto& c : kasus) {
    Kanvas k;
    // Each case starts from a painted 64 × 32 canvas, so the test can see that a bad header
    // changes nothing.
    ASSERT_TRUE(k.gambar(RakitBingkai(64, 32, 1).kotak(0, 0, 64, 32, 1, kMerah).b));
    auto h = k.gambar(c.pesan);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().teks, c.galat);
    EXPECT_EQ(k.lebar, 64);
    EXPECT_EQ(piksel(k, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(k.nomor.muat(), 1);
  }
  Kanvas k;
  EXPECT_TRUE(k.gambar(RakitBingkai(16384, 1, 0).b));
}

// The probes at (63, 31), (64, 0) and (0, 32) pin the box to exactly 64 × 32 pixels at the origin.
TEST(Kanvas, ContohBingkaiMengisiKotakPolos) {
  const Bita pesan{0x03, 0xA0, 0x05, 0x84, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
                   0x00, 0x20, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x33, 0x66, 0x99};
  Kanvas k;
  ASSERT_TRUE(k.gambar(pesan));
  EXPECT_EQ(k.lebar, 1440);
  EXPECT_EQ(piksel(k, 0, 0), 0xFF336699u);
  EXPECT_EQ(piksel(k, 63, 31), 0xFF336699u);
  EXPECT_EQ(piksel(k, 64, 0), 0u);
  EXPECT_EQ(piksel(k, 0, 32), 0u);
}

TEST(Kanvas, KodeTakDikenalDanWarnaPendekDilewati) {
  const Bita sepuluh(10, 0xAB);
  const Bita pendek{0xFF, 0xFF};
  // Code 7 is unknown and the 2-byte colour payload is short; both are skipped without error, so
  // nomor still reaches 1.
  auto r = RakitBingkai(100, 100, 3)
               .kotak(0, 0, 10, 10, 7, sepuluh)
               .kotak(10, 0, 10, 10, 1, pendek)
               .kotak(20, 0, 10, 10, 1, kBiru);
  Kanvas k;
  ASSERT_TRUE(k.gambar(r.b));
  EXPECT_EQ(piksel(k, 0, 0), 0u);
  EXPECT_EQ(piksel(k, 10, 0), 0u);
  EXPECT_EQ(piksel(k, 25, 5), 0xFF0000FFu);
  EXPECT_EQ(k.nomor.muat(), 1);
}

TEST(Kanvas, IsiBolehBerakhirTepatDiAkhirPesan) {
  auto r = RakitBingkai(100, 100, 1).kotak(0, 0, 4, 4, 1, kMerah);
  Kanvas k;
  EXPECT_TRUE(k.gambar(r.b));
  // A declared payload length longer than what remains fails, and so does 0xFFFFFFFF, the largest
  // length.
  auto lebih = RakitBingkai(100, 100, 1).kotakPanjang(0, 0, 4, 4, 1, 4, kMerah);
  auto h = k.gambar(lebih.b);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().teks, "isi terpotong");
  auto besar = RakitBingkai(100, 100, 1).kotakPanjang(0, 0, 4, 4, 1, 0xFFFFFFFFu, kMerah);
  EXPECT_EQ(k.gambar(besar.b).error().teks, "isi terpotong");
  EXPECT_EQ(k.nomor.muat(), 1);
}

TEST(Kanvas, TerpotongDiCatatanKetigaMenyimpanDuaKotakPertama) {
  auto r = RakitBingkai(100, 100, 3)
               .kotak(0, 0, 10, 10, 1, kMerah)
               .kotak(10, 0, 10, 10, 1, kBiru)
               .kotak(20, 0, 10, 10, 1, kMerah);
  Bita pesan(r.b.begin(), r.b.end() - 8);  // inside the third 13-byte record
  Kanvas k;
  auto h = k.gambar(pesan);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().teks, "kotak terpotong");
  // The first two boxes stay painted, but nomor stays 0 because it advances only on success.
  EXPECT_EQ(piksel(k, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(piksel(k, 15, 5), 0xFF0000FFu);
  EXPECT_EQ(piksel(k, 25, 5), 0u);
  EXPECT_EQ(k.nomor.muat(), 0);
  // A count larger than the records present is the same fault.
  EXPECT_EQ(k.gambar(RakitBingkai(100, 100, 1).b).error().teks, "kotak terpotong");
}

TEST(Kanvas, JpegRusakDilewatiDanKotakLainTerlukis) {
  const Bita abu(16 * 16, 0x80);
  Bita rusak = uji::jpeg(16, 16, abu, 90, true);
  // Half a JPEG does not decode; its box is skipped and the frame still succeeds.
  rusak.resize(rusak.size() / 2);
  auto r = RakitBingkai(100, 100, 3)
               .kotak(0, 0, 16, 16, 1, kMerah)
               .kotak(16, 0, 16, 16, 0, rusak)
               .kotak(32, 0, 16, 16, 1, kBiru);
  Kanvas k;
  ASSERT_TRUE(k.gambar(r.b));
  EXPECT_EQ(piksel(k, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(piksel(k, 20, 5), 0u);
  EXPECT_EQ(piksel(k, 40, 5), 0xFF0000FFu);
  EXPECT_EQ(k.nomor.muat(), 1);
}

TEST(Kanvas, TataLamaMembacaCatatanDuaBelasBitaSebagaiJpeg) {
  const Bita abu(16 * 8, 200);
  const Bita j = uji::jpeg(16, 8, abu, 95, true);
  auto r = RakitBingkai(64, 32, 2, 1).kotak(0, 0, 16, 8, 0, j).kotak(16, 8, 16, 8, 0, j);
  Kanvas k;
  ASSERT_TRUE(k.gambar(r.b));
  for (auto [x, y] : {std::pair{3, 3}, std::pair{20, 12}}) {
    const std::uint32_t v = piksel(k, x, y);
    // The grey is 200 in every channel, so checking the blue byte within 2 is enough.
    EXPECT_NEAR(static_cast<int>(v & 0xFF), 200, 2);
    EXPECT_EQ(v >> 24, 0xFFu);
  }
  EXPECT_EQ(piksel(k, 40, 20), 0u);
}

TEST(Kanvas, GambarDiregangkanMemakaiTetanggaTerdekat) {
  // Each image pixel's colour names its column and row, so the mapping can be read back.
  const auto f = [](int x, int y) {
    return std::uint32_t(x * 7) << 16 | std::uint32_t(y * 15) << 8;
  };
  const Bita png = uji::pngRgb(33, 17, uji::gambarRgb(33, 17, f));
  Kanvas k;
  ASSERT_TRUE(k.gambar(RakitBingkai(200, 100, 1).kotak(10, 20, 65, 33, 2, png).b));
  for (int i = 0; i < 33; ++i) {
    for (int j = 0; j < 65; ++j) {
      // Column j reads image column 33·j/65: j = 64 gives 2112/65 = 32, the last column, and row i
      // = 32 gives 544/33 = 16. Red x·7 and green y·15 stay below 256 for every pixel, so each
      // mapping can be read back.
      ASSERT_EQ(piksel(k, 10 + j, 20 + i), 0xFF000000u | f(33 * j / 65, 17 * i / 33))
          << j << "," << i;
    }
  }
  // The first column and the first row past the 65 × 33 box stay zero.
  EXPECT_EQ(piksel(k, 75, 20), 0u);
  EXPECT_EQ(piksel(k, 10, 53), 0u);
}

TEST(Kanvas, JpegDiregangkanMengisiPersegiNya) {
  const Bita rgb = uji::gambarRgb(33, 17, [](int, int) { return 0x4080C0u; });
  Kanvas k;
  ASSERT_TRUE(
      k.gambar(RakitBingkai(100, 50, 1).kotak(0, 0, 65, 33, 0, uji::jpeg(33, 17, rgb, 95)).b));
  for (auto [x, y] : {std::pair{0, 0}, std::pair{64, 32}, std::pair{30, 16}}) {
    const std::uint32_t v = piksel(k, x, y);
    // A stretched uniform JPEG stays within 3 of its colour in each channel at the corners and the
    // centre.
    EXPECT_NEAR(int((v >> 16) & 0xFF), 0x40, 3);
    EXPECT_NEAR(int((v >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(int(v & 0xFF), 0xC0, 3);
  }
  EXPECT_EQ(piksel(k, 65, 0), 0u);
}

TEST(Kanvas, KotakMelewatiKanvasDipotong) {
  const auto f = [](int x, int y) { return 0x010000u * (x + 1) + 0x100u * (y + 1); };
  const Bita png = uji::pngRgb(64, 32, uji::gambarRgb(64, 32, f));
  auto r = RakitBingkai(100, 50, 3)
               .kotak(90, 40, 64, 32, 1, kBiru)
               .kotak(60, 30, 64, 32, 2, png)
               .kotak(65535, 65535, 65535, 65535, 1, kMerah);
  Kanvas k;
  // The box at 65535 with sides of 65535 lies wholly outside; clipping leaves it empty and the
  // frame still succeeds.
  ASSERT_TRUE(k.gambar(r.b));
  // (99, 49) is image pixel (39, 19) of the PNG placed at (60, 30); the later PNG paints over the
  // colour box there.
  EXPECT_EQ(piksel(k, 99, 49), 0xFF000000u | f(39, 19));
  EXPECT_EQ(piksel(k, 60, 30), 0xFF000000u | f(0, 0));
  EXPECT_EQ(piksel(k, 59, 29), 0u);
  // Direct calls clip negative origins too.
  k.isiWarna(-5, -5, 10, 10, 1, 2, 3);
  // Origin −5 with side 10 leaves columns and rows 0 to 4 painted.
  EXPECT_EQ(piksel(k, 4, 4), 0xFF010203u);
  EXPECT_EQ(piksel(k, 5, 5), 0u);
}

TEST(Kanvas, PngBerindeksMemakaiPaletnya) {
  // 4 x 2 pixels over a 3-entry palette; index 5 lies past the palette and paints black.
  const Bita palet{0x10, 0x20, 0x30, 0xFF, 0xEE, 0xDD, 0x00, 0x80, 0x00};
  const Bita indeks{0, 1, 2, 1, 2, 1, 0, 0};
  auto r = RakitBingkai(8, 4, 1).kotak(2, 1, 4, 2, 2, uji::pngIndeks(4, 2, indeks, palet));
  Kanvas k;
  ASSERT_TRUE(k.gambar(r.b));
  EXPECT_EQ(piksel(k, 2, 1), 0xFF102030u);
  EXPECT_EQ(piksel(k, 3, 1), 0xFFFFEEDDu);
  EXPECT_EQ(piksel(k, 4, 1), 0xFF008000u);
  // (5, 2) is image pixel (3, 1), index 0 in the second row {2, 1, 0, 0}.
  EXPECT_EQ(piksel(k, 5, 2), 0xFF102030u);
  Citra c;
  c.jenis = Citra::Jenis::Indeks;
  c.lebar = 1;
  c.tinggi = 1;
  const std::uint8_t lima = 5;
  c.data = &lima;
  c.jarak = 1;
  const WarnaRgb satu[] = {{9, 9, 9}};
  c.palet = satu;
  k.tempel(c, 0, 0, 1, 1);
  // Index 5 against a one-entry palette gives opaque black, alpha 255.
  EXPECT_EQ(piksel(k, 0, 0), 0xFF000000u);
}

TEST(Kanvas, GambarLebihBesarDariKotaknyaDitolak) {
  const Bita rgb = uji::gambarRgb(64, 32, [](int, int) { return 0xFFFFFFu; });
  auto r = RakitBingkai(100, 100, 2)
               .kotak(0, 0, 32, 32, 2, uji::pngRgb(64, 32, rgb))
               .kotak(0, 40, 64, 16, 0, uji::jpeg(64, 32, rgb, 80));
  Kanvas k;
  ASSERT_TRUE(k.gambar(r.b));
  EXPECT_EQ(piksel(k, 0, 0), 0u);
  // A 64 × 32 PNG in a 32 × 32 box and a 64 × 32 JPEG in a 64 × 16 box are both refused before
  // decoding.
  EXPECT_EQ(piksel(k, 0, 40), 0u);
  // An image that fits its box but not the canvas cannot come from an honest frame either.
  auto besar = RakitBingkai(32, 100, 1).kotak(0, 0, 64, 32, 2, uji::pngRgb(64, 32, rgb));
  // The new 32-wide canvas caps the width at min(64, 32) = 32, so the 64-wide PNG is refused.
  ASSERT_TRUE(k.gambar(besar.b));
  EXPECT_EQ(piksel(k, 0, 0), 0u);
}

TEST(Kanvas, PesanRusakTidakPernahMembacaAtauMenulisDiLuarBatas) {
  const Bita rgb = uji::gambarRgb(24, 20, [](int x, int y) { return 0x123456u * (x ^ y); });
  const Bita palet{1, 2, 3, 4, 5, 6};
  const Bita indeks(24 * 20, 1);
  auto r = RakitBingkai(64, 48, 3)
               .kotak(0, 0, 24, 20, 0, uji::jpeg(24, 20, rgb, 70))
               .kotak(30, 0, 24, 20, 2, uji::pngIndeks(24, 20, indeks, palet))
               .kotak(0, 24, 24, 20, 2, uji::pngRgb(24, 20, rgb));
  // Every cut and a flipped bit at every byte: no fault (the sanitizers watch the reads and
  // writes), a cut frame is refused, and whatever is taken leaves a canvas whose pixels match
  // its size.
  auto ukuranUtuh = [](const Kanvas& k) {
    return k.piksel.size() == static_cast<std::size_t>(k.lebar) * k.tinggi * 4;
  };
  for (std::size_t n = 0; n < r.b.size(); ++n) {
    Kanvas k;
    // Every prefix shorter than the full message is refused.
    EXPECT_FALSE(k.gambar(std::span(r.b.data(), n))) << "cut at " << n;
    EXPECT_TRUE(ukuranUtuh(k));
  }
  for (std::size_t i = 7; i < r.b.size(); ++i) {
    Bita rusak = r.b;
    rusak[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
    Kanvas k;
    // A flipped bit may or may not make the frame fail; only the size invariant is checked.
    abaikan(k.gambar(rusak));
    EXPECT_TRUE(ukuranUtuh(k)) << "bit flipped at " << i;
  }
}

TEST(Kanvas, PerubahanDicatatSebagaiPersegiTerpotongSampaiDiambil) {
  Kanvas k;
  ASSERT_TRUE(k.gambar(RakitBingkai(640, 480, 0).b));
  {
    std::lock_guard<std::mutex> kunci(k.mu);
    EXPECT_TRUE(k.ambilUbahan().penuh) << "the first picture is new as a whole";
    EXPECT_FALSE(k.ambilUbahan().penuh) << "taking clears the record";
  }
  ASSERT_TRUE(k.gambar(RakitBingkai(640, 480, 2)
                           .kotak(10, 20, 64, 32, 1, kMerah)
                           .kotak(600, 460, 64, 32, 1, kBiru)
                           .b));
  // catatUbahan drops a rectangle that lies inside one of the recently noted ones.
  k.isiWarna(12, 22, 8, 8, 1, 2, 3);  // inside the first rectangle: nothing new to note
  {
    std::lock_guard<std::mutex> kunci(k.mu);
    auto u = k.ambilUbahan();
    EXPECT_FALSE(u.penuh);
    // The second box is noted clipped at the canvas edge: 600 + 64 becomes 640.
    EXPECT_EQ(u.kotak, (std::vector<Kotak>{{10, 20, 74, 52}, {600, 460, 640, 480}}));
  }
  // Painting most of the picture hands it over whole; so does a new size.
  ASSERT_TRUE(k.gambar(RakitBingkai(640, 480, 1).kotak(0, 0, 640, 300, 1, kMerah).b));
  {
    std::lock_guard<std::mutex> kunci(k.mu);
    auto u = k.ambilUbahan();
    EXPECT_TRUE(u.penuh);
    EXPECT_TRUE(u.kotak.empty());
  }
  // A new size reallocates the canvas and marks it whole.
  ASSERT_TRUE(k.gambar(RakitBingkai(320, 240, 0).b));
  std::lock_guard<std::mutex> kunci(k.mu);
  EXPECT_TRUE(k.ambilUbahan().penuh);
}

}  // namespace
}  // namespace kavra
