/*
 * Checks gabungKotakPalet against a table of box lists over one picture, each case naming the rule
 * that keeps or joins its boxes; every case runs on a fresh copy of its input.
 */
#include "kodek/gabung_kotak.h"

#include <gtest/gtest.h>

#include "bantu/gambar_uji.h"

namespace kavra {
namespace {

using uji::GambarUji;

constexpr int kW = 128, kH = 96;

// A palette plan entry with colour 0; a join keeps the first entry's fields and changes only its
// rectangle.
RencanaKotak palet(Kotak r) { return RencanaKotak{r, kKelasPalet, 0}; }

// In the cover case the pair is 4 rows apart and wastes only 256 of 2560 pixels, so only the
// class-1 box inside the union keeps them apart.
TEST(GabungKotak, KotakBertumpukDigabungHanyaBilaTetapTepatDanHemat) {
  // Two colours everywhere except a many-coloured strip at the bottom right.
  GambarUji p(kW, kH, 0xffffff);
  p.kotak(10, 10, 40, 20, 0x202020);
  p.warnaWarni({64, 80, 128, 96}, 40);
  struct Kasus {
    const char* nama;
    std::vector<RencanaKotak> masuk;
    int batasWarna;
    std::vector<RencanaKotak> harap;
  };
  // In the first case the gap is 18 − 14 = 4 rows and the 36 × 24 = 864 union wastes 864 − 320 −
  // 340 = 204 pixels; 204 × 4 = 816 ≤ 864, so it joins. In the second, 24 − 14 = 10 rows exceeds
  // kCelahGabung.
  const std::vector<Kasus> kasus = {
      {"stacked with a small gap: one box",
       {palet({8, 4, 40, 14}), palet({10, 18, 44, 28})},
       256,
       {palet({8, 4, 44, 28})}},
      {"gap too wide",
       {palet({8, 4, 40, 14}), palet({8, 24, 40, 30})},
       256,
       {palet({8, 4, 40, 14}), palet({8, 24, 40, 30})}},
      {"side by side columns waste too much",
       {palet({0, 0, 20, 20}), palet({16, 20, 60, 40})},
       256,
       {palet({0, 0, 20, 20}), palet({16, 20, 60, 40})}},
      {"the joined rectangle would cover another box",
       {palet({0, 0, 64, 20}), RencanaKotak{{60, 22, 64, 24}, 1, 0x202020}, palet({0, 24, 64, 40})},
       256,
       {palet({0, 0, 64, 20}), RencanaKotak{{60, 22, 64, 24}, 1, 0x202020},
        palet({0, 24, 64, 40})}},
      {"more colours than the level allows",
       {palet({64, 64, 128, 80}), palet({64, 80, 128, 96})},
       16,
       {palet({64, 64, 128, 80}), palet({64, 80, 128, 96})}},
      {"photo boxes stay",
       {RencanaKotak{{0, 0, 32, 32}, kKelasFoto, 0}, RencanaKotak{{0, 32, 32, 64}, kKelasFoto, 0}},
       256,
       {RencanaKotak{{0, 0, 32, 32}, kKelasFoto, 0}, RencanaKotak{{0, 32, 32, 64}, kKelasFoto, 0}}},
      {"three in a column join into one",
       {palet({0, 0, 64, 10}), palet({0, 12, 64, 22}), palet({0, 24, 64, 34})},
       256,
       {palet({0, 0, 64, 34})}},
  };
  for (const auto& k : kasus) {
    auto kotak = k.masuk;
    gabungKotakPalet(p.data, kW, k.batasWarna, kotak);
    EXPECT_EQ(kotak, k.harap) << k.nama;
  }
}

}  // namespace
}  // namespace kavra
