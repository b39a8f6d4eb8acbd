// The compact palette stream: boxes of every index width read back exactly across one stream,
// and a broken stream stays broken until both ends start again.
#include "kodek/palet_ringkas.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

PaletMentah buatPalet(int jumlah, int w, int h, int benih) {
  PaletMentah p;
  p.jumlah = jumlah;
  for (int i = 0; i < 3 * jumlah; ++i) p.palet[i] = static_cast<std::uint8_t>(i * 37 + benih);
  p.indeks.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < p.indeks.size(); ++i) {
    p.indeks[i] = static_cast<std::uint8_t>((i * 7 + i / 5 + benih) % jumlah);
  }
  return p;
}

void periksa(const Citra& c, const PaletMentah& p, int w, int h) {
  ASSERT_EQ(c.jenis, Citra::Jenis::Indeks);
  ASSERT_EQ(c.lebar, w);
  ASSERT_EQ(c.tinggi, h);
  ASSERT_EQ(c.palet.size(), static_cast<std::size_t>(p.jumlah));
  for (int i = 0; i < p.jumlah; ++i) {
    EXPECT_EQ(c.palet[i].r, p.palet[3 * i]);
    EXPECT_EQ(c.palet[i].b, p.palet[3 * i + 2]);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(c.data[y * c.jarak + x], p.indeks[y * w + x]) << x << "," << y;
    }
  }
}

TEST(PaletRingkas, KotakSetiapLebarIndeksTerbacaDalamSatuAliran) {
  PemampatRingkas m;
  PenguraiRingkas u;
  struct Ukuran {
    int jumlah, w, h;
  };
  // Palette sizes at each edge of 1, 2, 4 and 8 bits; widths that end rows mid-byte.
  const Ukuran daftar[] = {{1, 5, 3},  {2, 9, 2},   {3, 7, 4},  {4, 3, 3},
                           {5, 13, 5}, {16, 11, 2}, {17, 6, 6}, {256, 40, 20}};
  for (int ulang = 0; ulang < 2; ++ulang) {  // the second round reads against a filled window
    for (const Ukuran& k : daftar) {
      SCOPED_TRACE(k.jumlah);
      const PaletMentah p = buatPalet(k.jumlah, k.w, k.h, ulang);
      auto isi = m.mampat(p, k.w, k.h);
      ASSERT_TRUE(isi);
      auto c = u.urai(*isi, k.w, k.h, 1 << 20);
      ASSERT_TRUE(c) << c.error().teks;
      periksa(*c, p, k.w, k.h);
    }
  }
}

TEST(PaletRingkas, AliranRusakGagalSampaiKeduaUjungMulaiLagi) {
  PemampatRingkas m;
  PenguraiRingkas u;
  const PaletMentah p = buatPalet(3, 20, 10, 1);
  auto a = m.mampat(p, 20, 10);
  auto b = m.mampat(p, 20, 10);
  ASSERT_TRUE(a && b);
  // The second part read first: the stream is out of step.
  EXPECT_FALSE(u.urai(*b, 20, 10, 1 << 20));
  EXPECT_TRUE(u.rusak());
  auto c = u.urai(*a, 20, 10, 1 << 20);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().teks, "palet ringkas rusak");

  // A box of another size than the payload holds breaks it too.
  m.mulaiUlang();
  u.mulaiUlang();
  auto d = m.mampat(p, 20, 10);
  ASSERT_TRUE(d);
  EXPECT_FALSE(u.urai(*d, 10, 20 + 1, 1 << 20));

  m.mulaiUlang();
  u.mulaiUlang();
  auto e = m.mampat(p, 20, 10);
  ASSERT_TRUE(e);
  auto f = u.urai(*e, 20, 10, 1 << 20);
  ASSERT_TRUE(f);
  periksa(*f, p, 20, 10);
}

}  // namespace
}  // namespace kavra
