/*
 * Checks the per-piece deadline of Sambungan over a connected socket pair. A slow reader lets a 2
 * MiB write outlast Batas and still succeed, while a read or write that nobody answers fails with
 * WaktuHabis.
 */
#include "protokol/sambungan.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "jaringan/pasangan_soket.h"

using namespace std::chrono_literals;

namespace kavra {
namespace {

using Pasangan = PasanganSoket;

TEST(Sambungan, SetiapPotonganMendapatTenggatBaru) {
  Pasangan p;
  Sambungan s(p.a, 300ms);
  // 2 << 20 is 2,097,152 bytes, which is 64 pieces of kPotongan.
  std::vector<std::uint8_t> data(2 << 20, 0x5a);
  std::size_t diterima = 0;
  std::jthread pembaca([&] {
    std::vector<std::uint8_t> buf(32768);
    p.b->aturBatasBaca(Jam::now() + 30s);
    while (diterima < data.size()) {
      std::this_thread::sleep_for(5ms);  // slow reader: the whole write outlasts Batas
      auto n = p.b->baca(buf);
      ASSERT_TRUE(n);
      diterima += *n;
    }
  });
  auto mulai = Jam::now();
  auto r = s.tulis(data);
  ASSERT_TRUE(r) << r.error().teks;
  pembaca.join();
  EXPECT_EQ(diterima, data.size());
  EXPECT_GT(Jam::now() - mulai, s.Batas) << "the test must outlast one Batas to mean anything";
}

TEST(Sambungan, BacaDanTulisMacetGagalDiBatas) {
  Pasangan p;
  Sambungan s(p.a, 30ms);
  std::uint8_t b[4];
  auto r = s.baca(b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::WaktuHabis);

  // 16 MiB is far more than the socket buffers can take, so with no reader a piece blocks until
  // Batas.
  std::vector<std::uint8_t> banyak(16 << 20);
  auto w = s.tulis(banyak);  // nobody reads
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().jenis, JenisGalat::WaktuHabis);
}

}  // namespace
}  // namespace kavra
