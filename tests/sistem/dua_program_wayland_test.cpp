// The host program on a Wayland desktop (a headless compositor with the real portal service and
// a test portal backend that grants without a dialog), the viewer program on an X server, one
// real relay: the viewer's window shows the compositor's screen, a click and typed text reach a
// window there, and closing the viewer window ends the session and the desktop's sharing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "bantu/proses_uji.h"
#include "bantu/tunggu_uji.h"
#include "bantu/wayland_uji.h"
#include "x_uji.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::uint32_t warnaDi(const LayarX& l, int x, int y) {
  if (x < 0 || y < 0 || x >= l.lebar || y >= l.tinggi) return 0xFFFFFFFFu;
  const std::uint8_t* p = l.bgra.data() + (static_cast<std::size_t>(y) * l.lebar + x) * 4;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

class DuaProgramWaylandUji : public ::testing::Test {
 protected:
  void SetUp() override {
    if (w_.tidakTerpasang()) GTEST_SKIP() << w_.sebab();
    ASSERT_TRUE(w_.siap()) << w_.sebab();
    ASSERT_FALSE(b_.nama().empty()) << "Xvfb could not be started";
    jendela_ = std::make_unique<JendelaWaylandUji>(w_);
    ASSERT_TRUE(jendela_->siap()) << "the test window did not show";
    folder_ = fs::temp_directory_path() / ("kavra-wayland-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tuan");
    fs::create_directories(folder_ / "penonton");
    relay_ = mulaiRelay(KAVRA_RELAY_PROGRAM, (folder_ / "relay.log").string(), relayAlamat_);
  }
  void TearDown() override {
    penonton_.reset();
    tuan_.reset();
    relay_.reset();
    jendela_.reset();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  // The host on the Wayland desktop, its windows on platform `qpa`; returns its code.
  std::string mulaiTuan(const std::string& qpa) {
    std::vector<std::string> env = w_.env();
    for (const std::string& e :
         {"REMOTE_KAVRA_DATA=" + (folder_ / "tuan").string(), "REMOTE_KAVRA_RELAY=" + relayAlamat_,
          std::string("REMOTE_KAVRA_UJI_IZIN=1"), "QT_QPA_PLATFORM=" + qpa}) {
      env.push_back(e);
    }
    tuan_ = std::make_unique<ProsesUji>(std::vector<std::string>{KAVRA_PROGRAM}, env,
                                        (folder_ / "tuan.out").string());
    std::string kode;
    EXPECT_TRUE(tungguSampai([&] {
      std::smatch m;
      const std::string log = logTuan();
      static const std::regex r("tersambung, kode (\\d{6})");
      if (!std::regex_search(log, m, r)) return false;
      kode = m[1];
      return true;
    })) << isiBerkas(folder_ / "tuan.out");
    return kode;
  }

  std::string logTuan() const { return isiBerkas(folder_ / "tuan" / "remote-kavra.log"); }

  // The viewer on the X server, far from any Wayland session; waits for its window.
  bool mulaiPenonton(const std::string& kode) {
    penonton_ = std::make_unique<ProsesUji>(
        std::vector<std::string>{KAVRA_PROGRAM},
        std::vector<std::string>{
            "DISPLAY=" + b_.nama(), "-WAYLAND_DISPLAY", "XDG_SESSION_TYPE=x11",
            "QT_QPA_PLATFORM=xcb", "REMOTE_KAVRA_DATA=" + (folder_ / "penonton").string(),
            "REMOTE_KAVRA_RELAY=" + relayAlamat_,
            "HOME=" + (folder_ / "penonton" / "rumah").string(), "REMOTE_KAVRA_UJI_HUBUNG=" + kode},
        (folder_ / "penonton.out").string());
    return tungguSampai([&] { return cariJendelaX(b_.nama(), kJudul, id_, g_); });
  }

  // Waits until the viewer shows the picture (1024 × 640, smaller than display B, so one to one
  // below the toolbar) with `warna` at each of `titik`; px_/py_ then hold where it sits.
  bool tungguGambar(const std::vector<std::pair<int, int>>& titik,
                    const std::vector<std::uint32_t>& warna, std::uint32_t& terlihat) {
    return tungguSampai([&] {
      cariJendelaX(b_.nama(), kJudul, id_, g_);
      px_ = g_.x + (g_.w - 1024) / 2;
      py_ = g_.y + 44;
      const LayarX lb = ambilLayarX(b_.nama());
      for (std::size_t k = 0; k < titik.size(); ++k) {
        terlihat = warnaDi(lb, px_ + titik[k].first, py_ + titik[k].second);
        if (terlihat != warna[k]) return false;
      }
      return true;
    });
  }

  // Keeps the viewer window's picture as a PNG; `simpanDi` names a variable that may ask for a
  // copy elsewhere (the README's screenshots).
  void tangkap(const std::string& nama, const char* simpanDi) {
    const fs::path f = folder_ / nama;
    jalankanSh("DISPLAY=" + b_.nama() + " import -window root -crop " + std::to_string(g_.w) + "x" +
               std::to_string(640 + 44) + "+" + std::to_string(g_.x) + "+" + std::to_string(g_.y) +
               " +repage '" + f.string() + "'");
    if (const char* simpan = std::getenv(simpanDi); simpan && *simpan) {
      std::error_code ec;
      fs::copy_file(f, simpan, fs::copy_options::overwrite_existing, ec);
      EXPECT_FALSE(ec) << ec.message();
    }
  }

  std::string xdotool(const std::string& perintah) {
    return jalankanSh("DISPLAY=" + b_.nama() + " xdotool " + perintah).first;
  }
  std::string titik(int x, int y) const {
    return std::to_string(px_ + x) + " " + std::to_string(py_ + y);
  }

  static constexpr const char* kJudul = " — Vevize Kavra";
  WaylandUji w_{std::vector<std::string>{"1024x640"}};
  XvfbUji b_{"1600x1000x24"};
  std::unique_ptr<JendelaWaylandUji> jendela_;
  fs::path folder_;
  std::string relayAlamat_;
  std::unique_ptr<ProsesUji> relay_, tuan_, penonton_;
  std::uint32_t id_ = 0;
  GeometriX g_;
  int px_ = 0, py_ = 0;
};

TEST_F(DuaProgramWaylandUji, PenontonMelihatDanMengendalikanDesktopWayland) {
  // The host's own windows stay off screen, so the test window is all the compositor shows.
  const std::string kode = mulaiTuan("offscreen");
  ASSERT_FALSE(kode.empty());
  EXPECT_NE(logTuan().find("platform: wayland (XDG_SESSION_TYPE=wayland)"), std::string::npos)
      << "the log names the backend and why";
  ASSERT_TRUE(mulaiPenonton(kode)) << isiBerkas(folder_ / "penonton.out");

  // The test window's four colours arrive exact.
  std::uint32_t terlihat = 0;
  EXPECT_TRUE(tungguGambar({{256, 160}, {768, 160}, {256, 480}, {768, 480}},
                           {warnaJendelaWayland(0, 0), warnaJendelaWayland(0, 1),
                            warnaJendelaWayland(0, 2), warnaJendelaWayland(0, 3)},
                           terlihat))
      << "viewer shows " << std::hex << terlihat;
  tangkap("penonton.png", "KAVRA_SIMPAN_TANGKAPAN");
  EXPECT_GE(w_.jumlahSesiDimulai(), 1) << "the desktop's consent was asked";
  EXPECT_NE(logTuan().find("info: Papan klip komputer itu tidak bisa dipakai"), std::string::npos)
      << "the viewer is told once that the clipboard cannot cross";

  // The window settles where it fits the picture.
  ASSERT_TRUE(cariJendelaX(b_.nama(), kJudul, id_, g_));
  px_ = g_.x + (g_.w - 1024) / 2;
  py_ = g_.y + 44;

  // The seat has no pointer until first used: moves until the window sees the pointer, then a
  // click at a picture position lands there on the compositor.
  ASSERT_TRUE(tungguSampai(
      [&] {
        xdotool("mousemove " + titik(100, 100) + " mousemove " + titik(110, 104));
        return jendela_->tunggu("masuk", 0, 300ms).has_value();
      },
      20s))
      << "the pointer never reached the Wayland window";
  std::size_t dari = jendela_->baris().size();
  xdotool("mousemove " + titik(300, 200) + " click 1");
  const auto tekan = jendela_->tunggu("tekan", dari, 10s);
  ASSERT_TRUE(tekan) << "no click arrived";
  EXPECT_EQ(*tekan, "tekan 300 200 1");

  // Typed text: the first key primes the seat's keyboard, then the letters arrive in order.
  ASSERT_TRUE(jendela_->tunggu("fokus", 0, 10s));
  ASSERT_TRUE(tungguSampai(
      [&] {
        const std::size_t n = jendela_->baris().size();
        xdotool("key shift");
        return jendela_->tunggu("lepaskunci", n, 300ms).has_value();
      },
      20s));
  dari = jendela_->baris().size();
  xdotool("type --delay 60 kavra");
  std::string diketik;
  EXPECT_TRUE(tungguSampai(
      [&] {
        diketik.clear();
        const auto semua = jendela_->baris();
        for (std::size_t i = dari; i < semua.size(); ++i) {
          if (semua[i].rfind("kunci ", 0) == 0) diketik += semua[i].substr(6, 1);
        }
        return diketik == "kavra";
      },
      10s))
      << "typed: " << diketik;

  // Closing the viewer window ends the host's session and the desktop's sharing.
  ASSERT_TRUE(mintaTutupX(b_.nama(), id_));
  EXPECT_TRUE(tungguSampai([&] {
    return logTuan().find("selesai: dihentikan yang meremote") != std::string::npos;
  })) << logTuan();
  EXPECT_TRUE(tungguSampai([&] { return !w_.panggilan("Close").empty(); }))
      << "the portal session was not closed";
}

// The desktop's user shares the screen but leaves remote interaction off: the viewer sees the
// desktop, is told the session is view-only, and its clicks reach nothing there.
TEST_F(DuaProgramWaylandUji, TanpaKendaliHanyaMelihatDanDikatakan) {
  w_.aturJawaban(JawabanPortal::TanpaKendali);
  // The host's main window shows on the desktop, as for a person sitting there.
  const std::string kode = mulaiTuan("wayland");
  ASSERT_FALSE(kode.empty());
  ASSERT_TRUE(mulaiPenonton(kode)) << isiBerkas(folder_ / "penonton.out");
  // The corners stay clear of the host's main window in the middle.
  std::uint32_t terlihat = 0;
  EXPECT_TRUE(tungguGambar({{40, 40}, {984, 40}, {40, 600}, {984, 600}},
                           {warnaJendelaWayland(0, 0), warnaJendelaWayland(0, 1),
                            warnaJendelaWayland(0, 2), warnaJendelaWayland(0, 3)},
                           terlihat))
      << "viewer shows " << std::hex << terlihat;
  EXPECT_TRUE(tungguSampai([&] {
    return logTuan().find(
               "info: Kendali jarak jauh tidak diaktifkan di dialog sistem komputer "
               "itu: sesi ini hanya melihat") != std::string::npos;
  })) << logTuan();
  // The host's main window says so too, in its permission notice (seen in the picture).
  std::this_thread::sleep_for(1500ms);
  tangkap("hanya-lihat.png", "KAVRA_SIMPAN_TANGKAPAN_HANYA_LIHAT");

  const std::size_t dari = jendela_->baris().size();
  for (int i = 0; i < 3; ++i) xdotool("mousemove " + titik(60 + i, 300) + " click 1");
  EXPECT_FALSE(jendela_->tunggu("tekan", dari, 1500ms)) << "a click crossed a view-only session";
}

}  // namespace
}  // namespace kavra
