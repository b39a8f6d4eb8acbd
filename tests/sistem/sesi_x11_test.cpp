// A whole session on the real desktop: the relay on loopback, the host agent on the X11 backend
// and a test viewer that paints every frame onto a canvas. The canvas must equal the X screen
// for solid and palette content, come close for photo content, and the viewer's input must
// reach an X client.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "bantu/psnr_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "klien_uji.h"
#include "kodek/kanvas.h"
#include "platform/platform.h"
#include "platform/x11/platform_x11.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"
#include "tuan/agen_tuan.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using JamUji = std::chrono::steady_clock;

class SesiX11Uji : public ::testing::Test {
 protected:
  void SetUp() override {
    klien_ = bukaKlienUji(tampilan_);
    ASSERT_TRUE(klien_);
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-sistem", .bukaLog = false}));
    auto p = bukaPlatformX11(tampilan_.c_str());
    ASSERT_TRUE(p.has_value()) << p.error().teks;
    pasangPlatform(*p);
    PengaturanTuan a;
    a.tungguGagal = a.tungguTolak = a.tungguDimatikan = a.tungguPutus = 50ms;
    tuan_ = std::make_unique<AgenTuan>(a);
    tuan_->mulai();
  }
  void TearDown() override {
    if (link_.mentah) link_.mentah->tutup();
    tuan_ = {};
    relay_.henti();
    pasangPlatform(nullptr);
  }

  // Waits for the host's registration, then joins it as a viewer with its code.
  void sambungPenonton() {
    ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));
    std::map<std::string, std::string> info = {{"komputer", "penonton-uji"},
                                               {"os", "Linux"},
                                               {"pengguna", "uji"},
                                               {"kode", tuan_->cuplikan().kode},
                                               {"opsi", "tetap:0"}};
    auto link = sambungTamu({"lihat"}, info);
    ASSERT_TRUE(link) << link.error().teks;
    link_ = std::move(*link);
  }

  // Reads frames onto the canvas, acknowledging each, until the canvas passes `cukup` or
  // `batas` passes. Returns whether it passed.
  bool gambarSampai(const std::function<bool()>& cukup, std::chrono::milliseconds batas = 15s) {
    const auto akhir = JamUji::now() + batas;
    while (JamUji::now() < akhir) {
      auto p = link_.baca->Baca();
      if (!p) return false;
      if (p->Jenis != "remote_layar" || p->Bin.empty() || p->Bin[0] == 2) continue;
      EXPECT_TRUE(kanvas_.gambar(p->Bin.span()));
      Pesan ack;
      ack.Jenis = "remote_ack";
      EXPECT_TRUE(link_.tulis->Tulis(ack));
      if (cukup()) return true;
    }
    return false;
  }

  // Where the canvas and the screen differ, for failure messages.
  std::string beda() {
    std::lock_guard l(kanvas_.mu);
    const auto g = klien_->layar();
    if (kanvas_.piksel.size() != g.size()) {
      return " (canvas " + std::to_string(kanvas_.lebar) + "x" + std::to_string(kanvas_.tinggi) +
             ")";
    }
    std::size_t n = 0, pertama = g.size();
    for (std::size_t i = 0; i < g.size(); ++i) {
      if (kanvas_.piksel[i] != g[i]) {
        ++n;
        pertama = std::min(pertama, i);
      }
    }
    return " (" + std::to_string(n) + " bytes differ, first at pixel " +
           std::to_string(pertama / 4 % 1280) + "," + std::to_string(pertama / 4 / 1280) +
           ", frames " + std::to_string(kanvas_.nomor.muat()) + ", canvas " +
           std::to_string(kanvas_.piksel[pertama / 4 * 4]) + " " +
           std::to_string(kanvas_.piksel[pertama / 4 * 4 + 1]) + " " +
           std::to_string(kanvas_.piksel[pertama / 4 * 4 + 2]) + " " +
           std::to_string(kanvas_.piksel[pertama / 4 * 4 + 3]) + " screen " +
           std::to_string(g[pertama / 4 * 4]) + " " + std::to_string(g[pertama / 4 * 4 + 1]) + " " +
           std::to_string(g[pertama / 4 * 4 + 2]) + ")";
  }

  std::string tampilan_;
  std::unique_ptr<KlienUji> klien_;
  RelayLokalUji relay_;
  std::unique_ptr<AgenTuan> tuan_;
  SambunganRelay link_;
  Kanvas kanvas_;
};

TEST_F(SesiX11Uji, PenontonMelihatLayarAsliDanMengendalikannya) {
  // Solid blocks and a 12-colour palette pattern.
  const std::uint32_t palet[] = {0xd03030, 0x30d030, 0x3030d0, 0xf0f0f0, 0x101010, 0xc0c000,
                                 0x00c0c0, 0xc000c0, 0x804020, 0x208040, 0x402080, 0x7f7f7f};
  klien_->isi(0, 0, 1280, 800, 0x204060);
  std::vector<std::uint32_t> pola(500u * 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 500; ++x) {
      // Bands of colour with dark glyph-like strokes, like text on interface art.
      const bool goresan = (y % 16) < 10 && (x % 7) < 2 && (y / 16) % 2 == 0;
      pola[static_cast<std::size_t>(y) * 500 + x] =
          goresan ? 0x101010 : palet[(x / 128 + (y / 64) * 3) % 12];
    }
  }
  klien_->gambar(100, 80, 500, 300, pola);
  klien_->isi(700, 100, 300, 200, 0xffffff);

  ASSERT_NO_FATAL_FAILURE(sambungPenonton());

  auto sama = [&] {
    std::lock_guard l(kanvas_.mu);
    return kanvas_.lebar == 1280 && kanvas_.piksel == klien_->layar();
  };
  ASSERT_TRUE(gambarSampai(sama)) << "the canvas never equalled the X screen" << beda();

  // A change of palette content arrives exactly too.
  for (auto& v : pola) v = palet[(v + 3) % 12];
  std::mt19937 acak(5);
  klien_->gambar(300, 400, 500, 300, pola);
  ASSERT_TRUE(gambarSampai(sama)) << "the change never arrived";

  // Photo-like content: smooth shading with noise, close after refinement.
  std::vector<std::uint32_t> foto(400u * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 400; ++x) {
      const auto n = static_cast<std::uint32_t>(acak() % 6);
      foto[static_cast<std::size_t>(y) * 400 + x] =
          (std::min<std::uint32_t>(255, x * 255 / 400 + n) << 16) | ((y + n) & 0xff) << 8 |
          ((x + y) / 3 & 0xff);
    }
  }
  klien_->gambar(800, 500, 400, 256, foto);
  const auto layar = klien_->layar();
  double nilai = 0;
  gambarSampai(
      [&] {
        std::lock_guard l(kanvas_.mu);
        nilai = uji::psnrKotak({kanvas_.piksel, 1280, 800, 500}, {layar, 1280, 800, 500}, 400, 256);
        return nilai >= 30;
      },
      5s);
  EXPECT_GE(nilai, 30) << "photo region PSNR";

  // The viewer's click reaches the X client at the same spot.
  Pesan masukan;
  masukan.Jenis = "remote_input";
  masukan.Teks = R"({"b":0,"t":"d","x":321,"y":234})";
  ASSERT_TRUE(link_.tulis->Tulis(masukan));
  masukan.Teks = R"({"b":0,"t":"u","x":321,"y":234})";
  ASSERT_TRUE(link_.tulis->Tulis(masukan));
  auto k =
      klien_->tunggu([](const KejadianUji& e) { return e.jenis == KejadianUji::Jenis::Lepas; });
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k.back().jenis, KejadianUji::Jenis::Lepas);
  EXPECT_EQ(k.back().x, 321);
  EXPECT_EQ(k.back().y, 234);
}

// Keys and a button the viewer pressed and never released, one release malformed: when the
// viewer goes, the X server shows nothing held any more.
TEST_F(SesiX11Uji, TidakAdaYangTertahanSetelahPenontonPergi) {
  ASSERT_NO_FATAL_FAILURE(sambungPenonton());
  ASSERT_TRUE(gambarSampai([&] { return kanvas_.nomor.muat() > 0; }));
  const std::uint16_t sebelum = klien_->tombolDitahan();
  EXPECT_TRUE(klien_->kunciDitahan().empty());
  for (const char* teks : {R"({"k":16,"t":"k","u":false})", R"({"k":17,"t":"k","u":false})",
                           R"({"k":65,"t":"k","u":false})", R"({"b":2,"t":"d","x":50,"y":60})",
                           R"({"k":16,"t":"k","u":"ya"})"}) {
    Pesan m;
    m.Jenis = "remote_input";
    m.Teks = teks;
    ASSERT_TRUE(link_.tulis->Tulis(m));
  }
  ASSERT_TRUE(tungguSampai([&] {
    return klien_->kunciDitahan().size() == 3 && klien_->tombolDitahan() != sebelum;
  })) << "the presses never reached the X server";
  link_.mentah->tutup();
  EXPECT_TRUE(tungguSampai([&] {
    return klien_->kunciDitahan().empty() && klien_->tombolDitahan() == sebelum;
  })) << klien_->kunciDitahan().size()
      << " keys still held";
}

}  // namespace
}  // namespace kavra
