// Two RandR monitors on one Xvfb screen (made with xrandr --setmonitor): the display list, the
// capture of the second monitor's rectangle, and input placed and read relative to it.
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "bantu/gambar_uji.h"
#include "klien_uji.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/x11/platform_x11.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

class DuaMonitorUji : public ::testing::Test {
 protected:
  void SetUp() override {
    klien_ = bukaKlienUji(tampilan_);
    ASSERT_TRUE(klien_);
    ASSERT_EQ(xrandr("--setmonitor KANAN 640/160x800/200+640+0 none"), 0)
        << "xrandr is needed (package x11-xserver-utils; test.sh installs it)";
    ASSERT_EQ(xrandr("--setmonitor '*KIRI' 640/160x800/200+0+0 screen"), 0);
    auto p = bukaPlatformX11(tampilan_.c_str());
    ASSERT_TRUE(p.has_value()) << p.error().teks;
    pasangPlatform(*p);
    aturUlangSuntik();
  }
  void TearDown() override {
    kv_tangkap_henti();
    pasangPlatform(nullptr);
    aturUlangSuntik();
    xrandr("--delmonitor KANAN");
    xrandr("--delmonitor KIRI");
  }
  int xrandr(const std::string& argumen) {
    const std::string perintah = "DISPLAY=" + tampilan_ + " xrandr " + argumen + " >/dev/null 2>&1";
    return std::system(perintah.c_str());
  }
  std::string tampilan_;
  std::unique_ptr<KlienUji> klien_;
};

TEST_F(DuaMonitorUji, MonitorKeduaDitangkapDanDikendalikanDalamKoordinatnyaSendiri) {
  int lebar[16], tinggi[16], utama = -1;
  ASSERT_EQ(kv_daftar_monitor(lebar, tinggi, utama), 2);
  EXPECT_EQ(lebar[0], 640);
  EXPECT_EQ(lebar[1], 640);
  EXPECT_EQ(tinggi[1], 800);
  EXPECT_EQ(utama, 0);  // the primary monitor

  klien_->isi(0, 0, 640, 800, 0x0000ff);
  klien_->isi(640, 0, 640, 800, 0x00ff00);
  klien_->isi(700, 50, 10, 10, 0xff0000);
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(1, w, h), 0);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 800);
  std::vector<std::uint8_t> buf(640u * 800 * 4);
  ASSERT_EQ(kv_tangkap_ambil(buf, w, h), 1);
  uji::GambarUji harapan(640, 800, 0x00ff00);
  harapan.kotak(60, 50, 70, 60, 0xff0000);
  EXPECT_TRUE(buf == harapan.data);

  // Input lands on the second monitor and the pointer reads back relative to it.
  kv_mouse(1, 10, 20, 0);
  kv_mouse(2, 10, 20, 0);
  auto k =
      klien_->tunggu([](const KejadianUji& e) { return e.jenis == KejadianUji::Jenis::Lepas; });
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k.back().x, 650);
  EXPECT_EQ(k.back().y, 20);
  int x = -1, y = -1;
  kv_kursor_posisi(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  // An index outside the list captures the main monitor.
  ASSERT_EQ(kv_tangkap_mulai(7, w, h), 0);
  ASSERT_EQ(kv_tangkap_ambil(buf, w, h), 1);
  const uji::GambarUji biru(1, 1, 0x0000ff);
  EXPECT_EQ(std::memcmp(&buf[(100u * 640 + 600) * 4], biru.data.data(), 4), 0);
}

}  // namespace
}  // namespace kavra
