// The input queue between the reader and the injecting task: moves merge, the rest keeps order.
#include "layar/antrian_masukan.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kavra {
namespace {

KejadianTuan kejadian(const std::string& t, std::int64_t x = 0, std::string teks = {}) {
  KejadianTuan k;
  k.T = t;
  k.X = x;
  k.Y = -x;
  k.Teks = std::move(teks);
  return k;
}

std::vector<std::string> kuras(AntrianMasukan& a) {
  std::vector<std::string> v;
  while (a.ukuran() > 0) {
    auto k = a.ambil();
    v.push_back(k->T + std::to_string(k->X) + "," + std::to_string(k->Y));
  }
  return v;
}

TEST(AntrianMasukan, GerakYangMenungguDigabungLainnyaTetapBerurutan) {
  AntrianMasukan a;
  for (auto k :
       {kejadian("m", 1), kejadian("m", 2), kejadian("d", 3), kejadian("m", 4), kejadian("m", 5),
        kejadian("m", 6), kejadian("k", 7), kejadian("u", 8), kejadian("m", 9)}) {
    ASSERT_TRUE(a.taruh(k));
  }
  EXPECT_EQ(kuras(a),
            (std::vector<std::string>{"m2,-2", "d3,-3", "m6,-6", "k7,-7", "u8,-8", "m9,-9"}));
  // A move already taken is not merged into.
  ASSERT_TRUE(a.taruh(kejadian("m", 10)));
  EXPECT_EQ(a.ambil()->X, 10);
  ASSERT_TRUE(a.taruh(kejadian("m", 11)));
  EXPECT_EQ(kuras(a), (std::vector<std::string>{"m11,-11"}));
}

TEST(AntrianMasukan, AntrianPenuhMembuatPembacaMenungguDanTutupMembangunkanSemua) {
  AntrianMasukan a(2, 10);
  ASSERT_TRUE(a.taruh(kejadian("k", 1)));
  ASSERT_TRUE(a.taruh(kejadian("k", 2)));
  std::jthread penaruh([&] { EXPECT_TRUE(a.taruh(kejadian("k", 3))); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(a.ukuran(), 2u);
  EXPECT_EQ(a.ambil()->X, 1);
  penaruh.join();
  EXPECT_EQ(a.ukuran(), 2u);
  // Pasted text counts against its own bound, but an empty queue takes any one event.
  EXPECT_EQ(kuras(a), (std::vector<std::string>{"k2,-2", "k3,-3"}));
  ASSERT_TRUE(a.taruh(kejadian("tempel", 4, std::string(50, 'x'))));
  std::jthread lagi([&] { EXPECT_FALSE(a.taruh(kejadian("k", 5))); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  a.tutup();
  lagi.join();
  EXPECT_FALSE(a.ambil());
  EXPECT_FALSE(a.taruh(kejadian("k", 6)));
}

}  // namespace
}  // namespace kavra
