// Two programs on two X servers with one real relay, as two people would use them: the host
// program on display A (test-mode grant, an xterm running a shell), the viewer program on
// display B connecting by the test hook. The viewer window shows display A, a click and typed
// text in it reach the shell on A, a change on A shows on B, copied text crosses both ways, a
// file pasted in the viewer window arrives on A, and closing the viewer window ends the host's
// session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "bantu/proses_uji.h"
#include "bantu/psnr_uji.h"
#include "bantu/tunggu_uji.h"
#include "x_uji.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A file URL for a local path (bytes other than letters, digits, "/-._~" percent-encoded), and
// the path of one.
std::string urlFile(const std::string& jalur) {
  static const char* kHeks = "0123456789ABCDEF";
  std::string u = "file://";
  for (unsigned char c : jalur) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      u += static_cast<char>(c);
    } else {
      u += '%';
      u += kHeks[c >> 4];
      u += kHeks[c & 15];
    }
  }
  return u;
}
std::string jalurUrl(const std::string& url) {
  std::string j;
  for (std::size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      j += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      j += url[i];
    }
  }
  return j;
}

using Geometri = GeometriX;

class DuaProgramUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(a_.nama().empty()) << "Xvfb could not be started";
    ASSERT_FALSE(b_.nama().empty()) << "Xvfb could not be started";
    folder_ = fs::temp_directory_path() / ("kavra-dua-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tuan");
    fs::create_directories(folder_ / "penonton");
    relay_ = mulaiRelay(KAVRA_RELAY_PROGRAM, (folder_ / "relay.log").string(), relayAlamat_);
  }
  void TearDown() override {
    penonton_.reset();
    tuan_.reset();
    xterm_.reset();
    relay_.reset();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  std::unique_ptr<ProsesUji> program(const std::string& tampilan, const std::string& nama,
                                     const std::vector<std::string>& tambahan) {
    // The caller's variables come last, so they win over these.
    std::vector<std::string> env = {
        "DISPLAY=" + tampilan, "REMOTE_KAVRA_DATA=" + (folder_ / nama).string(),
        "REMOTE_KAVRA_RELAY=" + relayAlamat_, "HOME=" + (folder_ / nama / "rumah").string(),
        "XDG_CACHE_HOME=" + (folder_ / nama / "cache").string()};
    env.insert(env.end(), tambahan.begin(), tambahan.end());
    return std::make_unique<ProsesUji>(std::vector<std::string>{KAVRA_PROGRAM}, env,
                                       (folder_ / (nama + ".out")).string());
  }

  XvfbUji a_{"1024x640x24"};
  XvfbUji b_{"1600x1000x24"};
  fs::path folder_;
  std::string relayAlamat_;
  std::unique_ptr<ProsesUji> relay_, xterm_, tuan_, penonton_;
};

TEST_F(DuaProgramUji, JendelaPenontonMenampilkanDanMengendalikanTuan) {
  const std::string A = a_.nama(), B = b_.nama();
  jalankanSh("DISPLAY=" + A + " xsetroot -solid '#2D5A88'");
  xterm_ = std::make_unique<ProsesUji>(
      std::vector<std::string>{"xterm", "-T", "kavra-xterm", "-geometry", "40x6+0+0", "-bg",
                               "white", "-fg", "black", "-e", "sh"},
      std::vector<std::string>{"DISPLAY=" + A, "PS1=$ ", "HOME=" + folder_.string()});
  ASSERT_TRUE(tungguSampai([&] {
    std::uint32_t id;
    Geometri g;
    return cariJendelaX(A, "kavra-xterm", id, g);
  })) << "xterm did not start";

  tuan_ = program(A, "tuan", {"REMOTE_KAVRA_UJI_IZIN=1"});
  std::string kode;
  ASSERT_TRUE(tungguSampai([&] {
    std::smatch m;
    const std::string log = isiBerkas(folder_ / "tuan" / "remote-kavra.log");
    static const std::regex r("tersambung, kode (\\d{6})");
    if (!std::regex_search(log, m, r)) return false;
    kode = m[1];
    return true;
  })) << isiBerkas(folder_ / "tuan.out");

  // The viewer's home is the test's, so its download folder is too.
  const fs::path rumahB = folder_ / "rumah B";
  penonton_ =
      program(B, "penonton",
              {"REMOTE_KAVRA_UJI_HUBUNG=" + kode.substr(0, 3) + " " + kode.substr(3),
               "HOME=" + rumahB.string(), "XDG_CONFIG_HOME=" + (rumahB / ".config").string()});
  std::uint32_t jendela = 0;
  Geometri g;
  ASSERT_TRUE(tungguSampai([&] { return cariJendelaX(B, " — Vevize Kavra", jendela, g); }))
      << isiBerkas(folder_ / "penonton.out");

  // The first picture fits the window to it: display A is smaller than B, so the picture is
  // shown one to one below the 44-point toolbar.
  double psnr = 0;
  LayarX la, lb;
  const bool cocok = tungguSampai([&] {
    cariJendelaX(B, " — Vevize Kavra", jendela, g);
    la = ambilLayarX(A);
    lb = ambilLayarX(B);
    const int px = g.x + (g.w - la.lebar) / 2, py = g.y + 44;
    psnr =
        uji::psnrKotak({la.bgra, la.lebar, 0, 0}, {lb.bgra, lb.lebar, px, py}, la.lebar, la.tinggi);
    return psnr >= 30;
  });
  EXPECT_TRUE(cocok) << "PSNR " << psnr << " dB, window " << g.x << "," << g.y << " " << g.w << "x"
                     << g.h;
  jalankanSh("DISPLAY=" + B + " import -window root " + (folder_ / "penonton.png").string());

  // The session is encrypted end to end: both programs arrived at the same check string.
  std::smatch mt, mp;
  const std::string logT = isiBerkas(folder_ / "tuan" / "remote-kavra.log");
  const std::string logP = isiBerkas(folder_ / "penonton" / "remote-kavra.log");
  ASSERT_TRUE(std::regex_search(
      logT, mt,
      std::regex(R"(remote \d+: terenkripsi ujung ke ujung, kode pemeriksa (\d{3} \d{3}))")))
      << logT;
  ASSERT_TRUE(std::regex_search(
      logP, mp,
      std::regex(R"(penonton: terenkripsi ujung ke ujung, kode pemeriksa (\d{3} \d{3}))")))
      << logP;
  EXPECT_EQ(mt[1].str(), mp[1].str());

  // Display A has no window manager, and the host's main window took the keyboard focus when
  // it opened: the person at A gives it to the xterm. A click in the viewer window lands on the
  // xterm; typed text runs in its shell.
  std::uint32_t xterm = 0;
  Geometri gx;
  ASSERT_TRUE(cariJendelaX(A, "kavra-xterm", xterm, gx));
  jalankanSh("DISPLAY=" + A + " xdotool windowfocus " + std::to_string(xterm));
  const fs::path hasil = folder_ / "hasil.txt";
  const int px = g.x + (g.w - 1024) / 2, py = g.y + 44;
  jalankanSh("DISPLAY=" + B + " xdotool mousemove " + std::to_string(px + gx.x + 60) + " " +
             std::to_string(py + gx.y + 40) + " click 1");
  std::this_thread::sleep_for(300ms);
  jalankanSh("DISPLAY=" + B + " xdotool type --delay 40 'echo kavra-ok > " + hasil.string() + "'");
  jalankanSh("DISPLAY=" + B + " xdotool key Return");
  EXPECT_TRUE(tungguSampai([&] { return isiBerkas(hasil).starts_with("kavra-ok"); }))
      << "the typed command did not run on A";

  // A change on A shows on B.
  jalankanSh("DISPLAY=" + A + " xsetroot -solid '#E0A030'");
  EXPECT_TRUE(tungguSampai([&] {
    lb = ambilLayarX(B);
    const std::uint8_t* p = lb.bgra.data() + (std::size_t(py + 600) * lb.lebar + px + 1000) * 4;
    return std::abs(p[2] - 0xE0) < 12 && std::abs(p[1] - 0xA0) < 12 && std::abs(p[0] - 0x30) < 12;
  }));

  // Text copied on A lands on B's clipboard; text copied on B and pasted with Control+V in the
  // viewer window lands on A's clipboard.
  auto papan = [](const std::string& tampilan) {
    return jalankanSh("DISPLAY=" + tampilan +
                      " timeout 5 xclip -o -selection clipboard 2>/dev/null")
        .first;
  };
  jalankanSh("printf 'dari A ✓' | DISPLAY=" + A + " xclip -selection clipboard >/dev/null 2>&1");
  EXPECT_TRUE(tungguSampai([&] { return papan(B) == "dari A ✓"; })) << papan(B);
  jalankanSh("printf 'dari B' | DISPLAY=" + B + " xclip -selection clipboard >/dev/null 2>&1");
  jalankanSh("DISPLAY=" + B + " xdotool key ctrl+v");
  EXPECT_TRUE(tungguSampai([&] { return papan(A) == "dari B"; })) << papan(A);
  EXPECT_EQ(papan(B), "dari B") << "no echo back to the viewer";

  // A file copied on B and pasted with Control+V in the viewer window is uploaded, put on A's
  // clipboard from the host's paste area and pasted there; its bytes arrive unchanged.
  const fs::path asal = folder_ / "berkas b" / "catatan é.txt";
  fs::create_directories(asal.parent_path());
  std::string isi;
  for (int i = 0; i < 20000; ++i) isi += "baris " + std::to_string(i) + "\n";
  std::ofstream(asal) << isi;
  jalankanSh("printf '%s\\r\\n' '" + urlFile(asal.string()) + "' | DISPLAY=" + B +
             " xclip -selection clipboard -t text/uri-list >/dev/null 2>&1");
  jalankanSh("DISPLAY=" + B + " xdotool key ctrl+v");
  std::string tiba;
  EXPECT_TRUE(tungguSampai([&] {
    const std::string uri =
        jalankanSh("DISPLAY=" + A +
                   " timeout 5 xclip -o -selection clipboard -t text/uri-list 2>/dev/null")
            .first;
    if (!uri.starts_with("file://")) return false;
    tiba = jalurUrl(uri.substr(0, uri.find_first_of("\r\n")));
    return isiBerkas(tiba) == isi;
  })) << "arrived as "
      << tiba;
  std::string kecil = tiba;
  for (char& c : kecil) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(kecil.find("ruzirodivar-tempel"), std::string::npos) << "the paste area: " << tiba;
  EXPECT_TRUE(tiba.ends_with("/catatan é.txt")) << tiba;

  // A file copied on A (as a file manager offers it) is fetched into B's download folder and
  // put on B's clipboard as a file.
  const fs::path salin = folder_ / "salin" / "laporan A.txt";
  fs::create_directories(salin.parent_path());
  std::ofstream(salin) << "isi dari A\n";
  auto uri = [](const fs::path& p) {  // the paths here need only their spaces escaped
    return "file://" + std::regex_replace(p.string(), std::regex(" "), "%20");
  };
  jalankanSh("printf '%s\\r\\n' '" + uri(salin) + "' | DISPLAY=" + A +
             " xclip -selection clipboard -t text/uri-list >/dev/null 2>&1");
  const fs::path unduhan = rumahB / "Downloads" / "Vevize Kavra" / "laporan A.txt";
  EXPECT_TRUE(tungguSampai([&] { return isiBerkas(unduhan) == "isi dari A\n"; }))
      << isiBerkas(folder_ / "penonton" / "remote-kavra.log");
  auto uriB = [&] {
    return jalankanSh("DISPLAY=" + B +
                      " timeout 5 xclip -o -selection clipboard -t text/uri-list 2>/dev/null")
        .first;
  };
  EXPECT_TRUE(tungguSampai([&] { return uriB().find(uri(unduhan)) != std::string::npos; }))
      << uriB();

  // Closing the viewer window ends the host's session.
  ASSERT_TRUE(mintaTutupX(B, jendela));
  EXPECT_TRUE(tungguSampai([&] {
    return isiBerkas(folder_ / "tuan" / "remote-kavra.log")
               .find("selesai: dihentikan yang meremote") != std::string::npos;
  })) << isiBerkas(folder_ / "tuan" / "remote-kavra.log");
  EXPECT_TRUE(tungguSampai([&] {
    std::uint32_t id;
    Geometri gg;
    return !cariJendelaX(B, " — Vevize Kavra", id, gg);
  }));

  // Both programs end on SIGTERM by returning from main: status 0, and the last log line,
  // written once every thread the program owns is joined.
  for (const auto& [p, nama] : {std::pair{penonton_.get(), "penonton"}, {tuan_.get(), "tuan"}}) {
    SCOPED_TRACE(nama);
    EXPECT_EQ(p->henti(10s), 0) << isiBerkas(folder_ / (std::string(nama) + ".out"));
    const std::string log = isiBerkas(folder_ / nama / "remote-kavra.log");
    EXPECT_TRUE(log.ends_with(" selesai\n")) << log;
  }
}

}  // namespace
}  // namespace kavra
