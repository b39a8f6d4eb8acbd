/*
 * Tests box encoding by decoding its output with libpng and TurboJPEG, then comparing pixels,
 * sizes and choices against the rules in kodekan, kodePalet and kodeJpegKotak. Synthetic pictures
 * come from GambarUji plus a local photo-like gradient builder. ambilGambar's box averaging is
 * checked against a plainly written reference. A run over the worker pool must give the same bytes
 * as a sequential run.
 */
#include "kodek/kodekan.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>

#include "bantu/gambar_uji.h"
#include "bantu/psnr_uji.h"
#include "kodek/ambil_gambar.h"
#include "kodek/kode_jpeg.h"
#include "kodek/kode_palet.h"
#include "kodek/kolam_kerja.h"
#include "kodek/peta_ubah.h"

namespace kavra {
namespace {

using uji::GambarUji;

// A PNG read back with libpng: size, palette entries and R G B pixels.
struct PngTerbaca {
  // jenis stays -1 for a file that could not be read; palet is the colour-map entry count.
  int lebar = 0, tinggi = 0, palet = 0, jenis = -1;
  std::vector<std::uint8_t> rgb;
};

// Uses libpng's simplified API. jenis is 3 when the file has a colour map and 0 otherwise. Pixels
// are requested as RGB, so palette indices come back expanded. On any read failure rgb stays
// empty.
PngTerbaca bacaPng(const std::vector<std::uint8_t>& b) {
  PngTerbaca o;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, b.data(), b.size())) return o;
  o.lebar = static_cast<int>(img.width);
  o.tinggi = static_cast<int>(img.height);
  o.palet = static_cast<int>(img.colormap_entries);
  o.jenis = (img.format & PNG_FORMAT_FLAG_COLORMAP) ? 3 : 0;
  img.format = PNG_FORMAT_RGB;
  o.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, o.rgb.data(), 0, nullptr)) o.rgb.clear();
  return o;
}

// A JPEG read back with TurboJPEG: size, grey flag and R G B pixels.
struct JpegTerbaca {
  int lebar = 0, tinggi = 0;
  bool abu = false;
  std::vector<std::uint8_t> rgb;
};

JpegTerbaca bacaJpeg(const std::vector<std::uint8_t>& b) {
  JpegTerbaca o;
  tjhandle tj = tjInitDecompress();
  int samp = 0, ruang = 0;
  // The header gives the size and subsampling, and grey subsampling marks a single-component
  // image. Pixels are decoded as tightly packed RGB, and rgb is cleared on failure.
  if (tjDecompressHeader3(tj, b.data(), b.size(), &o.lebar, &o.tinggi, &samp, &ruang) == 0) {
    o.abu = samp == TJSAMP_GRAY;
    o.rgb.resize(static_cast<std::size_t>(o.lebar) * o.tinggi * 3);
    if (tjDecompress2(tj, b.data(), b.size(), o.rgb.data(), o.lebar, 0, o.tinggi, TJPF_RGB, 0))
      o.rgb.clear();
  }
  tjDestroy(tj);
  return o;
}

std::uint32_t rgbDi(const std::vector<std::uint8_t>& rgb, int lebar, int x, int y) {
  const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * lebar + x) * 3;
  // Packs the pixel as 0xRRGGBB, the layout the tests compare against GambarUji::rgb.
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// The rectangle r of the source against the whole decoded picture; 0 when it did not decode.
double psnr(const GambarUji& asli, Kotak r, const JpegTerbaca& j) {
  // A missing or short decode scores 0, which fails every PSNR threshold below.
  if (j.rgb.size() < static_cast<std::size_t>(j.lebar) * j.tinggi * 3) return 0;
  GambarUji terbaca(j.lebar, j.tinggi);
  for (int y = 0; y < j.tinggi; ++y)
    for (int x = 0; x < j.lebar; ++x) terbaca.titik(x, y, rgbDi(j.rgb, j.lebar, x, y));
  return uji::psnrKotak({asli.data, asli.lebar, r.kiri, r.atas}, {terbaca.data, terbaca.lebar},
                        r.lebar(), r.tinggi());
}

// A smooth picture: gradients with a soft circle, like a photo.
GambarUji foto(int w, int h) {
  GambarUji p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels inside the circle d < w*h/8 get blue 200 and the rest get 60; red ramps across x
      // and green across y.
      int d = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
      std::uint32_t r = static_cast<std::uint32_t>(x * 255 / w);
      std::uint32_t g = static_cast<std::uint32_t>(y * 255 / h);
      std::uint32_t b = d < w * h / 8 ? 200u : 60u;
      p.titik(x, y, (r << 16) | (g << 8) | b);
    }
  return p;
}

TEST(Kodekan, KotakPolosTigaBita) {
  GambarUji p(64, 32, 0x123456);
  // Solid plan: the payload is exactly R, G, B of the plan's colour, and the box is not rough.
  auto k = kodekan(p.span(), 64, false, {{0, 0, 64, 32}, kKelasPolos, 0x123456}, tingkatMutu[1]);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->kode, 1);
  EXPECT_EQ(k->isi, (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
  EXPECT_FALSE(k->kasar);
  EXPECT_EQ(k->r, (Kotak{0, 0, 64, 32}));
}

TEST(Kodekan, BatasPaletMenyimpanWarnaTersering) {
  // 100 colours: colour i covers 100 + i pixels, so the 64 most frequent are 36..99.
  GambarUji p(200, 80, 0);
  int n = 0;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100 + i; ++j, ++n) p.titik(n % 200, n / 200, 0x010000u * i + 0x80);
  // Colours 0..99 use 100 + 101 + ... + 199 = 14950 pixels, so the remaining 1050 of the 16000
  // lift colour 99 further above the rest.
  for (; n < 200 * 80; ++n) p.titik(n % 200, n / 200, 0x630080);  // fill with colour 99
  RencanaKotak rk{{0, 0, 200, 80}, kKelasPalet, 0};
  auto palet = kodePalet(p.span(), 200, rk.r, false, 64);
  ASSERT_TRUE(palet);
  // The limit is 64 with 100 colours present, so colours were merged.
  EXPECT_TRUE(palet->kira);
  PngTerbaca b = bacaPng(palet->png);
  EXPECT_EQ(b.jenis, 3);
  EXPECT_EQ(b.palet, 64);
  ASSERT_EQ(b.rgb.size(), 200u * 80 * 3);
  // Colours below 36 map to the nearest kept colour: 36 (only red differs).
  EXPECT_EQ(rgbDi(b.rgb, 200, 0, 0), 0x240080u);
  // The last pixel, number 15999, is filler colour 99 = 0x63.
  EXPECT_EQ(rgbDi(b.rgb, 200, 199, 79), 0x630080u);

  TingkatMutu t = tingkatMutu[2];
  t.condong = 1;  // keep the PNG whatever the JPEG costs
  auto k = kodekan(p.span(), 200, false, rk, t);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->kode, 2);
  // Rough because the palette was approximated.
  EXPECT_TRUE(k->kasar);
  auto h = kodekan(p.span(), 200, true, rk, t);  // refinement: all 100 colours, exact
  ASSERT_TRUE(h);
  EXPECT_EQ(h->kode, 2);
  EXPECT_FALSE(h->kasar);
  PngTerbaca hb = bacaPng(h->isi);
  EXPECT_EQ(hb.palet, 100);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(rgbDi(hb.rgb, 200, x, y), p.rgb(x, y));
}

TEST(Kodekan, PaletPulangPergiTepatUntukSedikitWarna) {
  for (int warna : {2, 3, 4, 5, 16, 17, 200, 256}) {
    GambarUji p(70, 33, 0);
    p.warnaWarni({0, 0, 70, 33}, warna, 0x123456);
    // The box starts at column 3, row 1, giving a 67 x 32 PNG; up to 256 colours must round-trip
    // exactly.
    auto h = kodePalet(p.span(), 70, {3, 1, 70, 33}, false, 256);
    ASSERT_TRUE(h) << warna;
    EXPECT_FALSE(h->kira);
    PngTerbaca b = bacaPng(h->png);
    ASSERT_EQ(b.lebar, 67);
    ASSERT_EQ(b.tinggi, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 67; ++x) ASSERT_EQ(rgbDi(b.rgb, 67, x, y), p.rgb(x + 3, y + 1)) << warna;
  }
}

TEST(Kodekan, TerlaluBanyakWarnaMenjadiJpeg) {
  GambarUji p(64, 32, 0);
  p.warnaWarni({0, 0, 64, 32}, 300);
  // Above 256 colours the palette fails and kodekan falls back to a JPEG. The JPEG is rough
  // because level 1 has a nonzero diam.
  EXPECT_FALSE(kodePalet(p.span(), 64, {0, 0, 64, 32}, false, 256));
  auto k = kodekan(p.span(), 64, false, {{0, 0, 64, 32}, kKelasPalet, 0}, tingkatMutu[1]);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->kode, 0);
  EXPECT_TRUE(k->kasar);
  EXPECT_EQ(bacaJpeg(k->isi).lebar, 64);
}

TEST(Kodekan, PngLawanJpegMengikutiCondong) {
  // Pictures whose PNG is large and compresses badly, and small ones.
  std::vector<std::pair<GambarUji, Kotak>> kasus;
  for (int w : {16, 40, 128, 256}) {
    GambarUji p(w, 64, 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < w; ++x)
        p.titik(x, y, ((x * 7 + y * 13) % 120) * 0x000101u + ((x / 8 + y / 4) % 2) * 0x400000u);
    kasus.emplace_back(std::move(p), Kotak{0, 0, w, 64});
  }
  int jpeg = 0, png = 0, lebihPanjang = 0;
  for (auto& [p, r] : kasus)
    for (const TingkatMutu& t : tingkatMutu) {
      auto pal = kodePalet(p.span(), p.lebar, r, t.abu, t.palet);
      ASSERT_TRUE(pal);
      auto j = kodeJpegKotak(p.span(), p.lebar, r, t.skala, t.jpeg, t.abu);
      ASSERT_TRUE(j);
      // The expected choice restates kodekan's rule: PNG below 1024 bytes, otherwise JPEG when
      // condong * jpeg < png * 100.
      bool keJpeg = pal->png.size() >= 1024 &&
                    static_cast<std::size_t>(t.condong) * j->size() < pal->png.size() * 100;
      auto k = kodekan(p.span(), p.lebar, false, {r, kKelasPalet, 0}, t);
      ASSERT_TRUE(k);
      EXPECT_EQ(k->kode, keJpeg ? 0 : 2) << t.nama << " " << r.lebar();
      EXPECT_EQ(k->isi, keJpeg ? *j : pal->png);
      (keJpeg ? jpeg : png)++;
      if (pal->png.size() < 1024) {
        EXPECT_EQ(k->kode, 2);
      }
      if (keJpeg && j->size() > pal->png.size()) ++lebihPanjang;
    }
  EXPECT_GT(jpeg, 0);
  EXPECT_GT(png, 0);
  EXPECT_GT(lebihPanjang, 0);  // below 100 % bias a somewhat longer JPEG still wins
}

// A large box of flat text is written as PNG alone where the bias favours PNG; where it favours
// JPEG (levels 3 and 4) the two are still compared.
TEST(Kodekan, TeksDatarBesarTidakDikodekJugaSebagaiJpeg) {
  GambarUji p(512, 64, 0xFFFFFF);
  uji::Acak acak(3);
  p.teks(0, 0, 512, 64, 0x202020, acak);
  const RencanaKotak rk{{0, 0, 512, 64}, kKelasPalet, 0};
  for (int i = 0; i < kJumlahTingkat; ++i) {
    SCOPED_TRACE(tingkatMutu[i].nama);
    // jumlahJpeg is process-wide, so its change counts this call's JPEG encodes only while nothing
    // else is encoding.
    const auto jpeg0 = jumlahJpeg();
    auto k = kodekan(p.span(), p.lebar, false, rk, tingkatMutu[i]);
    ASSERT_TRUE(k);
    const bool banding = tingkatMutu[i].condong < 100;
    EXPECT_EQ(jumlahJpeg() - jpeg0, banding ? 1u : 0u);
    if (!banding) {
      EXPECT_EQ(k->kode, 2);
      EXPECT_GE(k->isi.size(), kPngBandingJpeg);  // large enough to be compared otherwise
    }
  }
}

TEST(Kodekan, SkalaJpegDanPenghalusan) {
  GambarUji p = foto(65, 33);
  RencanaKotak rk{{0, 0, 65, 33}, kKelasFoto, 0};
  auto k = kodekan(p.span(), 65, false, rk, tingkatMutu[3]);
  ASSERT_TRUE(k);
  JpegTerbaca j = bacaJpeg(k->isi);
  EXPECT_EQ(j.lebar, 33);
  EXPECT_EQ(j.tinggi, 17);
  EXPECT_FALSE(j.abu);
  EXPECT_TRUE(k->kasar);

  auto h = kodekan(p.span(), 65, true, rk, tingkatMutu[3]);
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->kasar);
  EXPECT_EQ(bacaJpeg(h->isi).lebar, 65);
  // Refinement must equal a direct full-scale encode at the diam quality, byte for byte.
  auto diam = kodeJpegKotak(p.span(), 65, rk.r, 100, tingkatMutu[3].diam, false);
  EXPECT_EQ(h->isi, *diam);

  GambarUji satu(1, 1, 0x808080);
  auto s = kodekan(satu.span(), 1, false, {{0, 0, 1, 1}, kKelasFoto, 0}, tingkatMutu[4]);
  ASSERT_TRUE(s);
  // Even a 1 x 1 box decodes as a single pixel at level 4.
  EXPECT_EQ(bacaJpeg(s->isi).lebar, 1);
  EXPECT_EQ(bacaJpeg(s->isi).tinggi, 1);

  TingkatMutu tanpaDiam = tingkatMutu[1];
  // With diam 0 the coarse JPEG is not rough, and refinement falls back to the jpeg quality.
  tanpaDiam.diam = 0;
  auto nd = kodekan(p.span(), 65, false, rk, tanpaDiam);
  EXPECT_FALSE(nd->kasar);
  auto ndh = kodekan(p.span(), 65, true, rk, tanpaDiam);
  EXPECT_EQ(ndh->isi, *kodeJpegKotak(p.span(), 65, rk.r, 100, tanpaDiam.jpeg, false));
}

TEST(Kodekan, JpegPulangPergiDiSetiapTingkat) {
  GambarUji p = foto(300, 200);
  Kotak r{10, 20, 290, 180};
  for (const TingkatMutu& t : tingkatMutu) {
    for (bool halus : {false, true}) {
      auto k = kodekan(p.span(), 300, halus, {r, kKelasFoto, 0}, t);
      ASSERT_TRUE(k);
      JpegTerbaca j = bacaJpeg(k->isi);
      ASSERT_FALSE(j.rgb.empty());
      EXPECT_EQ(j.abu, t.abu);
      // Coarse JPEGs at reduced scale are smaller than the box, so size and PSNR are checked only
      // at full scale.
      if (!halus && t.skala < 100) continue;  // smaller; the viewer stretches it
      ASSERT_EQ(j.lebar, r.lebar());
      if (!t.abu) {
        // Refinement must reach 32 dB over the box, and coarse full-scale encoding 28 dB.
        EXPECT_GT(psnr(p, r, j), halus ? 32 : 28) << t.nama << halus;
      }
    }
  }
}

TEST(Kodekan, ModeAbuMemberiPaletAbuDanSatuKomponen) {
  GambarUji p(64, 32, 0x0000FF);
  p.isi({0, 0, 20, 32}, 0xFF0000);
  const TingkatMutu& t = tingkatMutu[4];
  // Refinement allows 256 entries and the box has two colours, so it becomes a PNG whose entries
  // are greys.
  auto k = kodekan(p.span(), 64, true, {{0, 0, 64, 32}, kKelasPalet, 0}, t);
  ASSERT_TRUE(k);
  ASSERT_EQ(k->kode, 2);
  PngTerbaca b = bacaPng(k->isi);
  EXPECT_EQ(rgbDi(b.rgb, 64, 0, 0), 76u * 0x010101u);   // (299 * 255) / 1000
  EXPECT_EQ(rgbDi(b.rgb, 64, 63, 0), 29u * 0x010101u);  // (114 * 255) / 1000
  auto j = kodekan(foto(64, 32).span(), 64, false, {{0, 0, 64, 32}, kKelasFoto, 0}, t);
  EXPECT_TRUE(bacaJpeg(j->isi).abu);
}

TEST(AmbilGambar, MeratakanPikselTertutupDenganTepat) {
  // 3 x 3 at 50 %: 2 x 2; rows/columns {0} and {1, 2}.
  GambarUji p(4, 3, 0);
  const std::uint32_t w[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 91}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) p.titik(x + 1, y, w[y][x] << 16 | w[y][x] << 8 | 255);
  GambarKecil g;
  // The box starts at column 1, so the zero column 0 never enters an average.
  ambilGambar(p.span(), 4, {1, 0, 4, 3}, 50, false, g);
  ASSERT_EQ(g.lebar, 2);
  ASSERT_EQ(g.tinggi, 2);
  auto px = [&](int x, int y) { return g.piksel[static_cast<std::size_t>(y * 2 + x) * 4]; };
  EXPECT_EQ(px(0, 0), 10);
  EXPECT_EQ(px(1, 0), 25);                       // (20 + 30) / 2
  EXPECT_EQ(px(0, 1), 55);                       // (40 + 70) / 2
  EXPECT_EQ(px(1, 1), (50 + 60 + 80 + 91) / 4);  // 70, truncated
  EXPECT_EQ(g.piksel[3], 255);
  EXPECT_EQ(g.piksel[2], 255);  // blue

  ambilGambar(p.span(), 4, {1, 0, 4, 3}, 50, true, g);
  // grey of (70, 70, 255) averaged: (299*281 + 587*281 + 114*1020) / (1000*4)
  EXPECT_EQ(g.piksel[3], (299 * 281 + 587 * 281 + 114 * 1020) / 4000);
  EXPECT_EQ(ukuranSkala(65, 50), 33);
  EXPECT_EQ(ukuranSkala(33, 50), 17);
  EXPECT_EQ(ukuranSkala(33, 75), 25);
  EXPECT_EQ(ukuranSkala(1, 50), 1);
  EXPECT_EQ(ukuranSkala(7, 120), 7);
  // Upscaling out of range: one input pixel per output pixel.
  ambilGambar(p.span(), 4, {1, 0, 4, 3}, 100, false, g);
  // At 100 percent the output is 3 x 3, so cell 2*3+2 is the bottom-right source pixel, 91.
  EXPECT_EQ(g.piksel[static_cast<std::size_t>(2 * 3 + 2) * 4], 91);
}

// The averaging written plainly, as a reference for ambilGambar.
std::vector<std::uint8_t> rataRujukan(const GambarUji& p, Kotak r, int skala, bool abu) {
  // Output cell i spans source rows i*H/h up to (i+1)*H/h, widened to one row when empty. For H =
  // 3 and h = 2 that gives rows {0} and {1, 2}.
  int W = r.lebar(), H = r.tinggi(), w = ukuranSkala(W, skala), h = ukuranSkala(H, skala);
  std::vector<std::uint8_t> o;
  for (int i = 0; i < h; ++i) {
    int y0 = r.atas + i * H / h, y1 = r.atas + (i + 1) * H / h;
    if (y1 <= y0) y1 = y0 + 1;
    for (int k = 0; k < w; ++k) {
      int x0 = r.kiri + k * W / w, x1 = r.kiri + (k + 1) * W / w;
      if (x1 <= x0) x1 = x0 + 1;
      std::uint64_t s[3] = {0, 0, 0}, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
          std::uint32_t c = p.rgb(x, y);
          s[0] += c >> 16;
          s[1] += (c >> 8) & 0xFF;
          s[2] += c & 0xFF;
        }
      if (abu) {
        // Grey weights 299/587/114 apply to the summed channels, followed by one truncating
        // division by 1000 * n.
        o.push_back(static_cast<std::uint8_t>((299 * s[0] + 587 * s[1] + 114 * s[2]) / (1000 * n)));
      } else {
        for (auto v : s) o.push_back(static_cast<std::uint8_t>(v / n));
        // Colour output is red, green, blue, then alpha 255.
        o.push_back(255);
      }
    }
  }
  return o;
}

TEST(AmbilGambar, SamaDenganRataRataBiasaDiSetiapSkala) {
  GambarUji p(700, 300);
  std::uint32_t a = 99;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 700; ++x) {
      // A linear congruential generator supplies random colours; every pixel whose x + y is
      // divisible by 7 is forced to white.
      a = a * 1664525u + 1013904223u;
      p.titik(x, y, (a >> 8) | ((x + y) % 7 == 0 ? 0xFFFFFFu : 0));
    }
  GambarKecil g;
  // The boxes include an unaligned one, the whole picture, a 1 x 1 box and a strip 8 wide and 248
  // tall.
  const Kotak kotak[] = {{3, 5, 68, 38}, {0, 0, 700, 300}, {10, 10, 11, 11}, {1, 2, 9, 250}};
  for (Kotak r : kotak)
    for (int skala : {1, 2, 7, 25, 33, 50, 66, 75, 99, 100})
      for (bool abu : {false, true}) {
        ambilGambar(p.span(), 700, r, skala, abu, g);
        ASSERT_EQ(g.piksel, rataRujukan(p, r, skala, abu))
            << skala << " " << abu << " " << r.lebar();
      }
}

TEST(Kodekan, PengodeanParalelSamaDenganBerurutan) {
  // A screen of text-like palette tiles, flat areas and a photo window.
  GambarUji p(640, 320, 0x336699);
  p.warnaWarni({0, 0, 640, 64}, 6, 0x101010);
  GambarUji f = foto(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) p.titik(300 + x, 100 + y, f.rgb(x, y));
  for (const TingkatMutu& t : tingkatMutu) {
    auto rencana = rencanakan(p.span(), 640, 320, petaUbah({}, p.span(), 640, 320), t.abu);
    ASSERT_GT(rencana.size(), 3u);
    std::vector<KotakJadi> urut, paralel(rencana.size());
    for (const auto& r : rencana) urut.push_back(*kodekan(p.span(), 640, false, r, t));
    for (int putaran = 0; putaran < 3; ++putaran) {
      // Three rounds over kolamKerja must reproduce the sequential results byte for byte, even
      // though per-thread buffers are reused from box to box.
      kolamKerja().jalankan(rencana.size(), [&](std::size_t i) {
        paralel[i] = *kodekan(p.span(), 640, false, rencana[i], t);
      });
      for (std::size_t i = 0; i < rencana.size(); ++i) {
        ASSERT_EQ(paralel[i].kode, urut[i].kode);
        ASSERT_EQ(paralel[i].isi, urut[i].isi) << t.nama << " box " << i;
        ASSERT_EQ(paralel[i].kasar, urut[i].kasar);
      }
    }
  }
}

TEST(Kodekan, KotakDiLuarGambarGagal) {
  GambarUji p(64, 32, 0);
  // The right edge, 65, exceeds the 64-pixel width.
  EXPECT_FALSE(kodekan(p.span(), 64, false, {{0, 0, 65, 32}, kKelasFoto, 0}, tingkatMutu[1]));
  // Bottom row 33 needs 33 * 64 * 4 = 8448 bytes, more than the picture's 8192.
  EXPECT_FALSE(kodekan(p.span(), 64, false, {{0, 16, 64, 33}, kKelasPalet, 0}, tingkatMutu[1]));
  // Zero width, so the box is empty.
  EXPECT_FALSE(kodekan(p.span(), 64, false, {{5, 5, 5, 9}, kKelasFoto, 0}, tingkatMutu[1]));
}

}  // namespace
}  // namespace kavra
