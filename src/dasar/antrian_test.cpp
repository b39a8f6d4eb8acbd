/*
 * Checks that a full queue refuses a put instead of blocking, that closing wakes every waiting
 * taker while items already queued can still be taken, and that items cross from one thread to
 * another in the order they were put.
 */
#include "dasar/antrian.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace kavra {
namespace {

TEST(Antrian, TaruhTerbatasTidakPernahMenunggu) {
  Antrian<int> a(2);
  EXPECT_TRUE(a.taruh(1));
  EXPECT_TRUE(a.taruh(2));
  EXPECT_FALSE(a.taruh(3));  // full: dropped, not blocked
  EXPECT_EQ(a.ambil(0ms), 1);
  EXPECT_EQ(a.coba(), 2);
  EXPECT_EQ(a.coba(), std::nullopt);
  EXPECT_EQ(a.ambil(5ms), std::nullopt);  // time limit
}

TEST(Antrian, TutupMembangunkanSetiapPengambilDanMenyimpanIsinya) {
  Antrian<int> a(4);
  // Counts the takers that woke with nothing, which after the close should be all three.
  std::atomic<int> bangun{0};
  std::vector<std::jthread> pengambil;
  for (int i = 0; i < 3; ++i) {
    pengambil.emplace_back([&] {
      if (!a.ambil()) bangun.fetch_add(1);
    });
  }
  // Gives the takers time to start waiting; a taker that only reaches ambil after the close still
  // gets empty at once, so the count holds either way.
  std::this_thread::sleep_for(20ms);
  a.tutup();
  // jthread joins when destroyed, so every taker has finished before the count is read.
  pengambil.clear();  // joins
  EXPECT_EQ(bangun.load(), 3);

  Antrian<int> b(4);
  b.taruh(7);
  b.tutup();
  EXPECT_FALSE(b.taruh(8));
  EXPECT_EQ(b.ambil(1s), 7);
  EXPECT_EQ(b.ambil(1s), std::nullopt);
}

TEST(Antrian, MenyerahkanIsiAntarUtasBerurutan) {
  Antrian<int> a(16);
  std::jthread penaruh([&] {
    for (int i = 0; i < 1000; ++i) {
      while (!a.taruh(i)) std::this_thread::yield();
    }
  });
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.ambil(5s), i);
}

}  // namespace
}  // namespace kavra
