// The wait of the service loop and the display list entry's JSON.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kodek/monitor_remote.h"
#include "layar/sinyal_layar.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using Jam = std::chrono::steady_clock;

TEST(TungguTuan, BerakhirSaatWaktuBangunAtauSelesai) {
  SinyalLayar s;
  auto t0 = Jam::now();
  EXPECT_FALSE(tungguTuan(s.selesai, &s.bangun, 30ms));
  EXPECT_GE(Jam::now() - t0, 30ms);

  // Several wakes coalesce into one; taking it consumes it.
  s.bangunkan();
  s.bangunkan();
  t0 = Jam::now();
  EXPECT_FALSE(tungguTuan(s.selesai, &s.bangun, 10s));
  EXPECT_LT(Jam::now() - t0, 5s);
  EXPECT_EQ(s.bangun.ukuran(), 0u);

  // Without a wake queue a pending wake does not end the wait.
  s.bangunkan();
  t0 = Jam::now();
  EXPECT_FALSE(tungguTuan(s.selesai, nullptr, 20ms));
  EXPECT_GE(Jam::now() - t0, 20ms);
  EXPECT_EQ(s.bangun.ukuran(), 1u);
}

TEST(TungguTuan, SelesaiDariTugasLainMembangunkanKeduaJenisTunggu) {
  for (bool denganBangun : {true, false}) {
    SinyalLayar s;
    std::jthread penutup([&] {
      std::this_thread::sleep_for(20ms);
      s.tutup();
    });
    const auto t0 = Jam::now();
    EXPECT_TRUE(tungguTuan(s.selesai, denganBangun ? &s.bangun : nullptr, 10s));
    EXPECT_LT(Jam::now() - t0, 5s);
    // Once done, every later wait returns at once.
    EXPECT_TRUE(tungguTuan(s.selesai, &s.bangun, 10s));
  }
}

TEST(MonitorRemote, JsonPulangPergiDenganKunciTerurut) {
  std::vector<MonitorRemote> d = {{0, 1440, 900, false}, {1, 1920, 1080, true}};
  const auto j = jsonDaftarMonitor(d);
  EXPECT_EQ(j.dump(), R"([{"h":900,"no":0,"utama":false,"w":1440},)"
                      R"({"h":1080,"no":1,"utama":true,"w":1920}])");
  auto back = bacaDaftarMonitor(j);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
}

TEST(MonitorRemote, PembacaLonggarPadaKunciHilangDanKetatPadaJenis) {
  auto ok = bacaDaftarMonitor(nlohmann::json::parse(R"([{"no":2,"lain":"x"},{}])"));
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0], (MonitorRemote{2, 0, 0, false}));
  for (const char* rusak : {R"({"no":1})", R"([1])", R"([{"w":"lebar"}])", R"([{"utama":1}])",
                            R"([{"h":1.5}])", R"([{"w":4294967296}])", R"([{"no":-2147483649}])"}) {
    auto r = bacaDaftarMonitor(nlohmann::json::parse(rusak));
    ASSERT_FALSE(r) << rusak;
    EXPECT_EQ(r.error().teks, "daftar layar tidak sah");
  }
}

}  // namespace
}  // namespace kavra
