#include "sambung/jaga_diam.h"

#include <gtest/gtest.h>

#include "bantu/pelayan_uji.h"
#include "jaringan/koneksi_tcp.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// A real link to a server that never sends anything.
std::shared_ptr<KoneksiTcp> linkBisu(PelayanUji& pelayan) {
  auto k = KoneksiTcp::hubungi("127.0.0.1", pelayan.port(), 2000ms);
  EXPECT_TRUE(k);
  return *k;
}

PengaturanSambung cepat() {
  PengaturanSambung p;
  p.detakJaga = 20ms;
  p.diamMaks = 200ms;
  return p;
}

TEST(JagaDiam, MenutupLinkYangDiam) {
  PelayanUji pelayan(nullptr, [](auto s) { s->diam(); });
  auto k = linkBisu(pelayan);
  auto terakhir = std::make_shared<AngkaAtom>(sekarangNano());
  auto mulai = Jam::now();
  auto jaga = mulaiJagaDiam(k, terakhir, cepat());
  std::uint8_t buf[16];
  auto r = k->baca(buf);  // the reading task, blocked until the watchdog closes the link
  auto lama = Jam::now() - mulai;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::Tertutup);
  EXPECT_GE(lama, 200ms);
  EXPECT_LT(lama, 1500ms);
}

TEST(JagaDiam, LinkHidupTidakDitutupDanBerhentiSegera) {
  PelayanUji pelayan(nullptr, [](auto s) { s->diam(); });
  auto k = linkBisu(pelayan);
  auto terakhir = std::make_shared<AngkaAtom>(sekarangNano());
  {
    auto jaga = mulaiJagaDiam(k, terakhir, cepat());
    for (int i = 0; i < 25; ++i) {  // frames keep arriving for twice the silence limit
      std::this_thread::sleep_for(20ms);
      terakhir->simpan(sekarangNano());
    }
    EXPECT_FALSE(k->tertutup());
    auto henti = Jam::now();
    jaga.request_stop();
    jaga.join();
    EXPECT_LT(Jam::now() - henti, 500ms);
  }
  EXPECT_FALSE(k->tertutup());
}

TEST(JagaDiam, SinyalHentiSebelumBatas) {
  PelayanUji pelayan(nullptr, [](auto s) { s->diam(); });
  auto k = linkBisu(pelayan);
  AngkaAtom terakhir(0);  // long silent, but the stop signal is already raised
  std::stop_source henti;
  henti.request_stop();
  jagaDiam(k, terakhir, henti.get_token(), cepat());
  EXPECT_FALSE(k->tertutup());
}

}  // namespace
}  // namespace kavra
