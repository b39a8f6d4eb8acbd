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

// The first visible window on `tampilan` whose name matches `pola`: its id and geometry.
bool cariJendelaX(const std::string& tampilan, const std::string& pola, std::uint32_t& id, int& x,
                  int& y, int& w) {
  auto [keluar, st] = jalankanSh("DISPLAY=" + tampilan + " xdotool search --onlyvisible --name '" +
                                 pola + "' 2>/dev/null | head -1");
  if (st != 0 || keluar.empty()) return false;
  id = static_cast<std::uint32_t>(std::stoul(keluar));
  auto [geo, st2] = jalankanSh("DISPLAY=" + tampilan + " xdotool getwindowgeometry --shell " +
                               std::to_string(id));
  if (st2 != 0) return false;
  auto angka = [&](const char* k) {
    std::smatch m;
    std::regex r(std::string(k) + "=(-?\\d+)");
    return std::regex_search(geo, m, r) ? std::stoi(m[1]) : -1;
  };
  x = angka("X");
  y = angka("Y");
  w = angka("WIDTH");
  return w > 0;
}

std::uint32_t warnaDi(const LayarX& l, int x, int y) {
  if (x < 0 || y < 0 || x >= l.lebar || y >= l.tinggi) return 0xFFFFFFFFu;
  const std::uint8_t* p = l.bgra.data() + (static_cast<std::size_t>(y) * l.lebar + x) * 4;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

TEST(DuaProgramWaylandUji, PenontonMelihatDanMengendalikanDesktopWayland) {
  WaylandUji w({"1024x640"});
  if (w.tidakTerpasang()) GTEST_SKIP() << w.sebab();
  ASSERT_TRUE(w.siap()) << w.sebab();
  XvfbUji b("1600x1000x24");
  ASSERT_FALSE(b.nama().empty()) << "Xvfb could not be started";
  JendelaWaylandUji jendela(w);
  ASSERT_TRUE(jendela.siap()) << "the test window did not show";

  const fs::path folder = fs::temp_directory_path() / ("kavra-wayland-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "tuan");
  fs::create_directories(folder / "penonton");
  std::string relayAlamat;
  auto relay = mulaiRelay(KAVRA_RELAY_PROGRAM, (folder / "relay.log").string(), relayAlamat);

  // The host on the Wayland desktop; its own windows stay off screen so the test window is all
  // the compositor shows.
  std::vector<std::string> envTuan = w.env();
  for (const std::string& e :
       {"REMOTE_KAVRA_DATA=" + (folder / "tuan").string(), "REMOTE_KAVRA_RELAY=" + relayAlamat,
        std::string("REMOTE_KAVRA_UJI_IZIN=1"), std::string("QT_QPA_PLATFORM=offscreen")}) {
    envTuan.push_back(e);
  }
  ProsesUji tuan({KAVRA_PROGRAM}, envTuan, (folder / "tuan.out").string());
  const fs::path logTuan = folder / "tuan" / "remote-kavra.log";
  std::string kode;
  ASSERT_TRUE(tungguSampai([&] {
    std::smatch m;
    const std::string log = isiBerkas(logTuan);
    static const std::regex r("tersambung, kode (\\d{6})");
    if (!std::regex_search(log, m, r)) return false;
    kode = m[1];
    return true;
  })) << isiBerkas(folder / "tuan.out");
  EXPECT_NE(isiBerkas(logTuan).find("platform: wayland (XDG_SESSION_TYPE=wayland)"),
            std::string::npos)
      << "the log names the backend and why";

  // The viewer on the X server, far from any Wayland session.
  auto penonton = std::make_unique<ProsesUji>(
      std::vector<std::string>{KAVRA_PROGRAM},
      std::vector<std::string>{
          "DISPLAY=" + b.nama(), "-WAYLAND_DISPLAY", "XDG_SESSION_TYPE=x11", "QT_QPA_PLATFORM=xcb",
          "REMOTE_KAVRA_DATA=" + (folder / "penonton").string(),
          "REMOTE_KAVRA_RELAY=" + relayAlamat, "HOME=" + (folder / "penonton" / "rumah").string(),
          "REMOTE_KAVRA_UJI_HUBUNG=" + kode},
      (folder / "penonton.out").string());
  std::uint32_t id = 0;
  int gx = 0, gy = 0, gw = 0;
  ASSERT_TRUE(tungguSampai([&] {
    return cariJendelaX(b.nama(), " — Vevize Kavra", id, gx, gy, gw);
  })) << isiBerkas(folder / "penonton.out");

  // The picture (1024 × 640, smaller than display B) is shown one to one below the toolbar:
  // the test window's four colours arrive exact.
  int px = gx + (gw - 1024) / 2, py = gy + 44;
  const int xs[] = {256, 768, 256, 768}, ys[] = {160, 160, 480, 480};
  LayarX lb;
  const bool cocok = tungguSampai([&] {
    cariJendelaX(b.nama(), " — Vevize Kavra", id, gx, gy, gw);
    px = gx + (gw - 1024) / 2;
    py = gy + 44;
    lb = ambilLayarX(b.nama());
    for (int k = 0; k < 4; ++k) {
      if (warnaDi(lb, px + xs[k], py + ys[k]) != warnaJendelaWayland(0, k)) return false;
    }
    return true;
  });
  EXPECT_TRUE(cocok) << "viewer shows " << std::hex << warnaDi(lb, px + xs[0], py + ys[0]);
  // The README's screenshot comes from here: KAVRA_SIMPAN_TANGKAPAN names where to keep it.
  const fs::path tangkapan = folder / "penonton.png";
  jalankanSh("DISPLAY=" + b.nama() + " import -window root -crop " + std::to_string(gw) + "x" +
             std::to_string(640 + 44) + "+" + std::to_string(gx) + "+" + std::to_string(gy) +
             " +repage '" + tangkapan.string() + "'");
  if (const char* simpan = std::getenv("KAVRA_SIMPAN_TANGKAPAN"); simpan && *simpan) {
    std::error_code ec;
    fs::copy_file(tangkapan, simpan, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  EXPECT_GE(w.jumlahSesiDimulai(), 1) << "the desktop's consent was asked";

  // The window settles where it fits the picture.
  ASSERT_TRUE(cariJendelaX(b.nama(), " — Vevize Kavra", id, gx, gy, gw));
  px = gx + (gw - 1024) / 2;
  py = gy + 44;

  // The seat has no pointer until first used: moves until the window sees the pointer, then a
  // click at a picture position lands there on the compositor.
  ASSERT_TRUE(tungguSampai(
      [&] {
        jalankanSh("DISPLAY=" + b.nama() + " xdotool mousemove " + std::to_string(px + 100) + " " +
                   std::to_string(py + 100) + " mousemove " + std::to_string(px + 110) + " " +
                   std::to_string(py + 104));
        return jendela.tunggu("masuk", 0, 300ms).has_value();
      },
      20s))
      << "the pointer never reached the Wayland window";
  std::size_t dari = jendela.baris().size();
  jalankanSh("DISPLAY=" + b.nama() + " xdotool mousemove " + std::to_string(px + 300) + " " +
             std::to_string(py + 200) + " click 1");
  const auto tekan = jendela.tunggu("tekan", dari, 10s);
  ASSERT_TRUE(tekan) << "no click arrived";
  EXPECT_EQ(*tekan, "tekan 300 200 1") << [&] {
    std::string s;
    for (const auto& baris : jendela.baris()) s += baris + "\n";
    return s;
  }();

  // Typed text: the first key primes the seat's keyboard, then the letters arrive in order.
  ASSERT_TRUE(jendela.tunggu("fokus", 0, 10s));
  ASSERT_TRUE(tungguSampai(
      [&] {
        const std::size_t n = jendela.baris().size();
        jalankanSh("DISPLAY=" + b.nama() + " xdotool key shift");
        return jendela.tunggu("lepaskunci", n, 300ms).has_value();
      },
      20s));
  dari = jendela.baris().size();
  jalankanSh("DISPLAY=" + b.nama() + " xdotool type --delay 60 kavra");
  std::string diketik;
  EXPECT_TRUE(tungguSampai(
      [&] {
        diketik.clear();
        const auto semua = jendela.baris();
        for (std::size_t i = dari; i < semua.size(); ++i) {
          if (semua[i].rfind("kunci ", 0) == 0) diketik += semua[i].substr(6, 1);
        }
        return diketik == "kavra";
      },
      10s))
      << "typed: " << diketik;

  // Closing the viewer window ends the host's session and the desktop's sharing.
  ASSERT_TRUE(mintaTutupX(b.nama(), id));
  EXPECT_TRUE(tungguSampai([&] {
    return isiBerkas(logTuan).find("selesai: dihentikan yang meremote") != std::string::npos;
  })) << isiBerkas(logTuan);
  EXPECT_TRUE(tungguSampai([&] { return !w.panggilan("Close").empty(); }))
      << "the portal session was not closed";
  penonton.reset();
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
}  // namespace kavra
