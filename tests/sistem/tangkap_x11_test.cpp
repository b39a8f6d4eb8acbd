// Capture on a real X server: pictures equal what a client drew, idle screens give nothing new,
// the fallbacks give the same pictures, and the seam's texts, codes and permissions.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "bantu/gambar_uji.h"
#include "bantu/tunggu_uji.h"
#include "klien_uji.h"
#include "platform/platform.h"
#include "platform/x11/platform_x11.h"
#include "platform/x11/tangkap_x11.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// Solid blocks, a palette stripe and text-like glyph bits in two colours.
std::vector<std::uint32_t> polaUji(int lebar, int tinggi, unsigned benih) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(lebar) * tinggi);
  std::mt19937 acak(benih);
  const std::uint32_t palet[] = {0xff0000, 0x00ff00, 0x0000ff, 0xfefefe, 0x123456, 0x808080};
  for (int y = 0; y < tinggi; ++y) {
    for (int x = 0; x < lebar; ++x) {
      std::uint32_t& v = p[static_cast<std::size_t>(y) * lebar + x];
      if (y < tinggi / 3) {
        v = palet[(x / 37 + benih) % 6];
      } else if (y < 2 * tinggi / 3) {
        v = (acak() & 3) == 0 ? 0x101010 : 0xf0f0e0;  // glyph-like specks on paper
      } else {
        v = static_cast<std::uint32_t>((x * 7) & 0xff) << 16 | static_cast<std::uint32_t>(y & 0xff);
      }
    }
  }
  return p;
}

// The expected capture: the whole screen black except `pola` at (x, y).
std::vector<std::uint8_t> harapan(int lebar, int tinggi, int x, int y, int w, int h,
                                  const std::vector<std::uint32_t>& pola) {
  uji::GambarUji g(lebar, tinggi);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) g.titik(x + i, y + j, pola[static_cast<std::size_t>(j) * w + i]);
  }
  return std::move(g.data);
}

// Takes until a new picture comes or `batas` passes.
int ambilBaru(std::vector<std::uint8_t>& buf, int w, int h, std::chrono::milliseconds batas = 5s) {
  int r = 0;
  tungguSampai([&] { return (r = kv_tangkap_ambil(buf, w, h)) != 0; }, batas, 2ms);
  return r;
}

struct ModeTangkap {
  const char* nama;
  bool shm, damage;
};

class TangkapX11Uji : public ::testing::TestWithParam<ModeTangkap> {
 protected:
  void SetUp() override {
    klien_ = bukaKlienUji(tampilan_);
    ASSERT_TRUE(klien_);
    PengaturanX11 atur;
    atur.tangkap.jedaMin = 5ms;
    atur.tangkap.jedaTetap = 5ms;
    atur.tangkap.pakaiShm = GetParam().shm;
    atur.tangkap.pakaiDamage = GetParam().damage;
    auto p = bukaPlatformX11(tampilan_.c_str(), atur);
    ASSERT_TRUE(p.has_value()) << p.error().teks;
    platform_ = std::dynamic_pointer_cast<PlatformX11>(*p);
    pasangPlatform(*p);
  }
  void TearDown() override {
    kv_tangkap_henti();
    pasangPlatform(nullptr);
  }
  std::string tampilan_;
  std::unique_ptr<KlienUji> klien_;
  std::shared_ptr<PlatformX11> platform_;
};

TEST_P(TangkapX11Uji, GambarSamaDenganLukisanKlienLaluHanyaPerubahanTiba) {
  const auto pola = polaUji(300, 210, 1);
  klien_->gambar(40, 30, 300, 210, pola);
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(0, w, h), 0);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 800);
  EXPECT_EQ(platform_->tangkapDenganShm(), GetParam().shm);
  EXPECT_EQ(platform_->tangkapDenganDamage(), GetParam().damage);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h * 4);
  ASSERT_EQ(kv_tangkap_ambil(buf, w, h), 1);
  EXPECT_TRUE(buf == harapan(w, h, 40, 30, 300, 210, pola));

  // Idle: nothing new, and the buffer is left as it was.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(kv_tangkap_ambil(buf, w, h), 0);
  EXPECT_EQ(platform_->jumlahAmbilTangkap(), 0u);

  const auto pola2 = polaUji(517, 333, 2);
  klien_->gambar(701, 450, 517, 333, pola2);
  ASSERT_EQ(ambilBaru(buf, w, h), 1);
  auto g = harapan(w, h, 701, 450, 517, 333, pola2);
  // The first pattern is still there; the capture may have caught the drawing half-way, so wait
  // for the picture that holds both.
  const auto gabung = [&] {
    auto e = harapan(w, h, 40, 30, 300, 210, pola);
    for (int j = 450; j < 783; ++j) {
      std::memcpy(&e[(static_cast<std::size_t>(j) * w + 701) * 4],
                  &g[(static_cast<std::size_t>(j) * w + 701) * 4], 517 * 4);
    }
    return e;
  }();
  for (int i = 0; i < 50 && buf != gabung; ++i) ambilBaru(buf, w, h, 100ms);
  EXPECT_TRUE(buf == gabung);
}

INSTANTIATE_TEST_SUITE_P(Mode, TangkapX11Uji,
                         ::testing::Values(ModeTangkap{"ShmDamage", true, true},
                                           ModeTangkap{"GetImage", false, true},
                                           ModeTangkap{"TetapTanpaDamage", true, false}),
                         [](const auto& i) { return std::string(i.param.nama); });

// A rectangle away from the origin (as a second monitor is): offsets right, and damage outside
// it wakes no picture.
TEST(TangkapX11, PersegiJauhDariAsalMengabaikanKerusakanDiLuarnya) {
  const std::string t = tampilanUji();
  ASSERT_FALSE(t.empty());
  KlienUji klien(t);
  ASSERT_TRUE(klien.siap());
  const auto pola = polaUji(640, 400, 3);
  klien.gambar(600, 380, 640, 400, pola);
  PengaturanTangkapX11 atur;
  atur.jedaMin = 5ms;
  TangkapX11 tangkap(atur);
  ASSERT_EQ(tangkap.mulai(t, KotakX11{620, 390, 600, 380}), 0);
  std::vector<std::uint8_t> buf(600u * 380 * 4);
  ASSERT_EQ(tangkap.ambil(buf, 600, 380), 1);
  for (int j = 0; j < 380; j += 7) {
    for (int i = 0; i < 600; i += 5) {
      const uji::GambarUji e(1, 1, pola[static_cast<std::size_t>(j + 10) * 640 + (i + 20)]);
      ASSERT_EQ(std::memcmp(&buf[(static_cast<std::size_t>(j) * 600 + i) * 4], e.data.data(), 4), 0)
          << i << "," << j;
    }
  }
  klien.isi(0, 0, 300, 300, 0x00ff00);  // outside the rectangle
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(tangkap.ambil(buf, 600, 380), 0);
  EXPECT_EQ(tangkap.jumlahAmbil(), 0u);
  EXPECT_EQ(tangkap.ambil(buf, 640, 380), -1);  // not the captured size
  klien.isi(1000, 700, 10, 10, 0xff00ff);
  int r = 0;
  tungguSampai([&] { return (r = tangkap.ambil(buf, 600, 380)) != 0; }, 5s, 2ms);
  ASSERT_EQ(r, 1);
  const std::uint8_t magenta[4] = {0xff, 0x00, 0xff, 0xff};
  EXPECT_EQ(std::memcmp(&buf[(static_cast<std::size_t>(310) * 600 + 380) * 4], magenta, 4), 0);
}

// A picture drawn in two requests, the second just after the first woke the capture, is taken
// whole: the take waits until the first damage is `tenang` old.
TEST(TangkapX11, GambarDuaPermintaanDiambilUtuhSetelahTenang) {
  const std::string t = tampilanUji();
  ASSERT_FALSE(t.empty());
  KlienUji klien(t);
  ASSERT_TRUE(klien.siap());
  klien.isi(0, 0, 1280, 800, 0x000000);
  PengaturanTangkapX11 atur;
  atur.tenang = 1s;
  TangkapX11 tangkap(atur);
  ASSERT_EQ(tangkap.mulai(t, KotakX11{0, 0, 1280, 800}), 0);
  std::vector<std::uint8_t> buf(1280u * 800 * 4);
  std::vector<KotakX11> ubah;
  ASSERT_EQ(tangkap.ambilUbah(buf, 1280, 800, false, ubah), 1);
  std::atomic<bool> kabar{false};
  tangkap.pemberitahu([&] { kabar = true; });

  klien.isi(10, 10, 64, 64, 0xff0000);
  ASSERT_TRUE(tungguSampai([&] { return kabar.load(); }, 5s, 1ms));
  // The client is used by one task at a time: this one draws while the test waits in the take.
  std::jthread kedua([&] { klien.isi(500, 300, 64, 64, 0x0000ff); });
  ASSERT_EQ(tangkap.ambilUbah(buf, 1280, 800, true, ubah), 1);
  kedua.join();
  tangkap.pemberitahu(nullptr);
  const auto piksel = [&](int x, int y) {
    const std::uint8_t* p = &buf[(static_cast<std::size_t>(y) * 1280 + x) * 4];
    return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
  };
  EXPECT_EQ(piksel(20, 20), 0xff0000u);
  EXPECT_EQ(piksel(520, 320), 0x0000ffu) << "the second request missed the take";
}

// Changes faster than the limit are coalesced: never more pictures than the interval allows.
TEST(TangkapX11, LajuDibatasiDanHanyaGambarTerbaruDisimpan) {
  const std::string t = tampilanUji();
  ASSERT_FALSE(t.empty());
  KlienUji klien(t);
  PengaturanTangkapX11 atur;
  atur.jedaMin = 100ms;
  TangkapX11 tangkap(atur);
  ASSERT_EQ(tangkap.mulai(t, KotakX11{0, 0, 1280, 800}), 0);
  const auto awal = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    klien.isi(0, 0, 64, 64, 0x010101u * static_cast<std::uint32_t>(i + 1));
    std::this_thread::sleep_for(5ms);
  }
  std::vector<std::uint8_t> buf(1280u * 800 * 4);
  // Pictures in between were overwritten: the next new one shows the last colour drawn.
  int r = 0;
  tungguSampai([&] { return (r = tangkap.ambil(buf, 1280, 800)) == 1 && buf[0] == 40; }, 5s, 5ms);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(buf[0], 40);
  const double detik =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - awal).count();
  EXPECT_LE(tangkap.jumlahAmbil(), static_cast<std::uint64_t>(detik / 0.1) + 2);
  EXPECT_EQ(tangkap.ambil(buf, 1280, 800), 0);
}

TEST(PlatformX11, LayarIzinTeksDanKodeMulai) {
  const std::string t = tampilanUji();
  ASSERT_FALSE(t.empty());
  auto p = bukaPlatformX11(t.c_str());
  ASSERT_TRUE(p.has_value()) << p.error().teks;
  pasangPlatform(*p);
  int lebar[16], tinggi[16], utama = -1;
  ASSERT_EQ(kv_daftar_monitor(lebar, tinggi, utama), 1);
  EXPECT_EQ(lebar[0], 1280);
  EXPECT_EQ(tinggi[0], 800);
  EXPECT_EQ(utama, 0);
  EXPECT_EQ(kv_izin_layar(), 1);
  EXPECT_EQ(kv_izin_akses(), 1);
  kv_minta_izin();
  EXPECT_EQ(teksPlatform().nama, "Linux");
  EXPECT_EQ(teksPlatform().tangkapGagal, "tangkap layar Linux gagal (%d)");
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(5, w, h), 0);  // outside the list: the main display
  EXPECT_EQ(w, 1280);
  ASSERT_EQ(kv_tangkap_mulai(-1, w, h), 0);  // a start stops the running capture first
  kv_tangkap_henti();
  kv_tangkap_henti();
  std::vector<std::uint8_t> buf(1280u * 800 * 4, 7);
  EXPECT_EQ(kv_tangkap_ambil(buf, w, h), 1);  // a one-off picture once stopped
  EXPECT_EQ(buf[3], 0xff);
  pasangPlatform(nullptr);
}

TEST(PlatformX11, MembukaGagalBersihTanpaTampilanTerjangkau) {
  const char* lama = std::getenv("DISPLAY");
  const std::string simpan = lama ? lama : "";
  unsetenv("DISPLAY");
  auto a = bukaPlatformX11();
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().teks, "tampilan X tidak ada: DISPLAY tidak diatur");
  auto b = bukaPlatformX11(":4093");
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error().teks, "tampilan X \":4093\" tidak bisa dibuka");
  if (lama) setenv("DISPLAY", simpan.c_str(), 1);
}

}  // namespace
}  // namespace kavra
