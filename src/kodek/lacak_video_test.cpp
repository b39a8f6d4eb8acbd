/*
 * Drives PelacakVideo with stages of identical change maps on a 640 × 331 picture and notes the
 * streams after the first stage. It then checks the final pixel boxes, their even sizes, and which
 * streams survived. A second test checks that lupakan and a new picture size both start from an
 * empty history.
 */
#include "kodek/lacak_video.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// A 640 × 331 picture: 10 × 11 tiles, the last row 11 pixels high.
constexpr int kW = 640, kH = 331;

// Change frames in which the tiles of every block (in tile units) change.
struct Babak {
  std::vector<Kotak> blok;
  // The number of langkah calls in a row that receive this stage's map.
  int bingkai;
};

struct KasusLacak {
  const char* nama;
  std::vector<Babak> babak;
  std::vector<Kotak> harap;  // final regions, in pixels, largest first
  // For each final region: whether its stream is the one the first stage ended with.
  std::vector<bool> arusSama;
};

// Marks each tile inside the blocks as changed, row-major on the tile grid; for example, tile
// column 2, row 2 is index 2 × 10 + 2 = 22.
PetaUbah peta(const std::vector<Kotak>& blok) {
  const GridPetak g = gridPetak(kW, kH);
  PetaUbah p(static_cast<std::size_t>(g.jumlah()), 0);
  for (const Kotak& b : blok) {
    for (int r = b.atas; r < b.bawah; ++r) {
      for (int c = b.kiri; c < b.kanan; ++c) p[static_cast<std::size_t>(r * g.kolom + c)] = 1;
    }
  }
  return p;
}

const Kotak kVideo{2, 2, 5, 5};  // 3 × 3 tiles
const Kotak kKursor{8, 9, 9, 10};

// These cases use the default settings. In tetap, 7 frames reach the threshold of 7, while the 6
// frames of terlalu_sedikit_bingkai do not. The 4-tile block and the 1-tile cursor are each under
// 6 tiles. In berhenti, 4 still frames leave 6 set bits of 10, under 7, so the region goes.
// kVideo, with columns and rows 2 up to 5, becomes pixels 128..320 × 64..160 at 64 × 32 pixels per
// tile.
const KasusLacak kKasus[] = {
    {"tetap", {{{kVideo}, 7}, {{kVideo}, 20}}, {{128, 64, 320, 160}}, {true}},
    {"terlalu_sedikit_bingkai", {{{kVideo}, 6}}, {}, {}},
    {"kursor_bukan_video", {{{Kotak{2, 2, 4, 4}, kKursor}, 20}}, {}, {}},
    {"mengecil_tetap_kotaknya",
     {{{kVideo}, 10}, {{Kotak{2, 2, 5, 4}}, 20}},
     {{128, 64, 320, 160}},
     {true}},
    {"membesar_kotak_baru",
     {{{kVideo}, 10}, {{Kotak{2, 2, 6, 5}}, 20}},
     {{128, 64, 384, 160}},
     {false}},
    {"bergeser", {{{kVideo}, 10}, {{Kotak{5, 6, 8, 9}}, 20}}, {{320, 192, 512, 288}}, {false}},
    {"berhenti", {{{kVideo}, 10}, {{kKursor}, 4}}, {}, {}},
    {"dua_wilayah",
     {{{kVideo, Kotak{6, 6, 10, 11}}, 10}},
     // The one on the bottom edge is 4 × 5 tiles, its odd height evened one pixel upward.
     {{384, 191, 640, 331}, {128, 64, 320, 160}},
     {true, true}},
};

class LacakVideoTabel : public testing::TestWithParam<KasusLacak> {};

TEST_P(LacakVideoTabel, Wilayah) {
  const KasusLacak& k = GetParam();
  PelacakVideo lacak;
  std::vector<std::uint32_t> arusAwal;
  for (std::size_t b = 0; b < k.babak.size(); ++b) {
    for (int i = 0; i < k.babak[b].bingkai; ++i) (void)lacak.langkah(peta(k.babak[b].blok), kW, kH);
    if (b == 0) {
      for (const auto& w : lacak.wilayah()) arusAwal.push_back(w.arus);
    }
  }
  std::vector<Kotak> dapat;
  for (const auto& w : lacak.wilayah()) dapat.push_back(w.r);
  ASSERT_EQ(dapat.size(), k.harap.size());
  for (std::size_t i = 0; i < dapat.size(); ++i) {
    EXPECT_EQ(dapat[i], k.harap[i]) << i << ": " << dapat[i].kiri << "," << dapat[i].atas << " "
                                    << dapat[i].kanan << "," << dapat[i].bawah;
    EXPECT_EQ(dapat[i].lebar() % 2, 0);
    EXPECT_EQ(dapat[i].tinggi() % 2, 0);
    const bool sama =
        std::find(arusAwal.begin(), arusAwal.end(), lacak.wilayah()[i].arus) != arusAwal.end();
    EXPECT_EQ(sama, k.arusSama[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kasus, LacakVideoTabel, testing::ValuesIn(kKasus),
                         [](const auto& i) { return std::string(i.param.nama); });

TEST(LacakVideo, LupakanDanUkuranBaruMulaiDariNol) {
  PelacakVideo lacak;
  for (int i = 0; i < 10; ++i) (void)lacak.langkah(peta({kVideo}), kW, kH);
  ASSERT_EQ(lacak.wilayah().size(), 1u);
  lacak.lupakan();
  EXPECT_TRUE(lacak.wilayah().empty());
  // After lupakan, one frame gives each tile only 1 of the 7 changes needed, so no region appears
  // yet.
  EXPECT_TRUE(lacak.langkah(peta({kVideo}), kW, kH).empty());
  for (int i = 0; i < 10; ++i) (void)lacak.langkah(peta({kVideo}), kW, kH);
  const PetaUbah lain(static_cast<std::size_t>(gridPetak(320, 320).jumlah()), 1);
  // The new size resets the history, so even a map with every tile changed yields nothing on its
  // first frame.
  EXPECT_TRUE(lacak.langkah(lain, 320, 320).empty());
}

}  // namespace
}  // namespace kavra
