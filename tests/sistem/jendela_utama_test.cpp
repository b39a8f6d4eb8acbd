// The main window as a person meets it, on Xvfb with the real xcb platform and a real relay: the
// host program shows this computer's code, a viewer session of this test program reaches it,
// the request appears with its countdown, a click on "Izinkan" starts the session, and
// "Putuskan" ends it with its reason at the viewer. On the way the code is copied to the X
// clipboard and a pasted partner code is answered in the window. The window's pixels are compared
// with the same view drawn offscreen from the expected model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "bantu/proses_uji.h"
#include "bantu/psnr_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/nama.h"
#include "penonton/penonton.h"
#include "ui/qt/kv_utama.h"
#include "ui/qt/lukis.h"
#include "x_uji.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The application object for drawing the expected view, offscreen whatever DISPLAY says.
void pastikanQt() {
  if (QApplication::instance()) return;
  static int argc = 3;
  static char a0[] = "jendela_utama_test", a1[] = "-platform", a2[] = "offscreen";
  static char* argv[] = {a0, a1, a2, nullptr};
  new QApplication(argc, argv);  // lives until the program ends
  muatFontKV();
}

// The main view drawn offscreen from `m`, as screen bytes.
LayarX gambarHarapan(const ModelUtama& m) {
  KVUtama v(AksiUtama{});
  v.aturModel(m);
  QImage img(v.size(), QImage::Format_RGB32);
  v.render(&img);
  LayarX l;
  l.lebar = img.width();
  l.tinggi = img.height();
  for (int y = 0; y < img.height(); ++y) {
    auto* baris = img.constScanLine(y);
    l.bgra.insert(l.bgra.end(), baris, baris + img.width() * 4);
  }
  return l;
}

// The main view's top left corner on the screen: the window of that name (menu bar above the
// fixed 680 × 392 view).
bool cariUtama(const std::string& tampilan, std::uint32_t& id, int& x, int& y) {
  auto [keluar, st] = jalankanSh("DISPLAY=" + tampilan +
                                 " xdotool search --onlyvisible --name '^Vevize Kavra$' | head -1");
  if (st != 0 || keluar.empty()) return false;
  id = static_cast<std::uint32_t>(std::stoul(keluar));
  auto [geo, st2] = jalankanSh("DISPLAY=" + tampilan + " xdotool getwindowgeometry --shell " +
                               std::to_string(id));
  std::smatch m;
  auto angka = [&](const char* k) {
    return std::regex_search(geo, m, std::regex(std::string("\n?") + k + "=(-?\\d+)"))
               ? std::stoi(m[1])
               : -1;
  };
  x = angka("X");
  y = angka("Y") + angka("HEIGHT") - KVUtama::kTinggi;
  return st2 == 0 && angka("WIDTH") == KVUtama::kLebar;
}

class JendelaUtamaSistemUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x_.nama().empty()) << "Xvfb could not be started";
    pastikanQt();
    folder_ = fs::temp_directory_path() / ("kavra-utama-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "tuan");
    fs::create_directories(folder_ / "penonton");
    relay_ = mulaiRelay(KAVRA_RELAY_PROGRAM, (folder_ / "relay.log").string(), relayAlamat_);
    // This test program's own viewer sessions use the same relay and a folder of their own.
    ::setenv("REMOTE_KAVRA_RELAY", relayAlamat_.c_str(), 1);
    ::setenv("REMOTE_KAVRA_DATA", (folder_ / "penonton").c_str(), 1);
    jalankanSh("DISPLAY=" + x_.nama() + " xdotool mousemove 0 0");
  }
  void TearDown() override {
    tuan_.reset();
    relay_.reset();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  void mulaiTuan(const std::vector<std::string>& tambahan = {}) {
    std::vector<std::string> env{"DISPLAY=" + x_.nama(), "QT_QPA_PLATFORM=xcb",
                                 "REMOTE_KAVRA_DATA=" + (folder_ / "tuan").string(),
                                 "REMOTE_KAVRA_RELAY=" + relayAlamat_};
    env.insert(env.end(), tambahan.begin(), tambahan.end());
    tuan_ = std::make_unique<ProsesUji>(std::vector<std::string>{KAVRA_PROGRAM}, env,
                                        (folder_ / "tuan.out").string());
  }
  std::string logTuan() { return isiBerkas(folder_ / "tuan" / "remote-kavra.log"); }
  std::string kodeTuan() {
    std::string kode;
    tungguSampai([&] {
      std::smatch m;
      const std::string log = logTuan();
      if (!std::regex_search(log, m, std::regex("tersambung, kode (\\d{6})"))) return false;
      kode = m[1];
      return true;
    });
    return kode;
  }
  // The program ended by returning from main: its last log line is written after every thread
  // it owns has been joined.
  bool berakhirRapi() { return logTuan().ends_with(" selesai\n"); }

  // PSNR of the view rectangle `r` on the screen against the expected drawing of `m`.
  double mirip(const ModelUtama& m, const QRect& r) {
    LayarX layar = ambilLayarX(x_.nama());
    LayarX harap = gambarHarapan(m);
    if (layar.bgra.empty()) return 0;
    return uji::psnrKotak({harap.bgra, harap.lebar, r.x(), r.y()},
                          {layar.bgra, layar.lebar, vx_ + r.x(), vy_ + r.y()}, r.width(),
                          r.height());
  }
  void klik(int x, int y) {
    jalankanSh("DISPLAY=" + x_.nama() + " xdotool mousemove " + std::to_string(vx_ + x) + " " +
               std::to_string(vy_ + y) + " click 1 mousemove 0 0");
  }

  XvfbUji x_{"1024x700x24"};
  fs::path folder_;
  std::string relayAlamat_;
  std::unique_ptr<ProsesUji> relay_, tuan_;
  std::uint32_t jendela_ = 0;
  int vx_ = 0, vy_ = 0;  // the main view's origin on the screen
};

TEST_F(JendelaUtamaSistemUji, KodePermintaanIzinkanDanPutus) {
  mulaiTuan();
  std::string kode;
  ASSERT_EQ((kode = kodeTuan()).size(), 6u) << isiBerkas(folder_ / "tuan.out");
  ASSERT_TRUE(tungguSampai([&] { return cariUtama(x_.nama(), jendela_, vx_, vy_); }));

  // This computer's code, as the window draws it, and not some other code.
  ModelUtama siap;
  siap.status = "siap";
  siap.pesan = "Tersambung ke server Kavra";
  siap.kode = kode;
  siap.izinLayar = siap.izinAkses = 1;
  siap.versi = "v1.1";
  const QRect kartuKiri(20, 84, 310, 244), kaki(0, 336, 680, 56);
  double psnr = 0;
  EXPECT_TRUE(tungguSampai([&] { return (psnr = mirip(siap, kartuKiri)) >= 35; }, 10s))
      << "left card PSNR " << psnr;
  EXPECT_GE(mirip(siap, kaki), 35) << "footer: green dot, status and version";
  ModelUtama lain = siap;
  lain.kode = kode == "999999" ? "111111" : "999999";
  EXPECT_LT(mirip(lain, QRect(42, 142, 266, 54)), mirip(siap, QRect(42, 142, 266, 54)) - 5);

  // "Salin ID" puts the six digits on the X clipboard.
  klik(60, 211);
  std::string salinan;
  EXPECT_TRUE(tungguSampai(
      [&] {
        salinan =
            jalankanSh("DISPLAY=" + x_.nama() + " timeout 5 xclip -o -selection clipboard").first;
        return salinan == kode;
      },
      5s))
      << "clipboard: " << salinan;

  // Another program's text pasted into the code field with Ctrl+V, then Return: five digits
  // are refused in red under the button.
  jalankanSh("printf '12 34 5' | DISPLAY=" + x_.nama() +
             " xclip -selection clipboard >/dev/null 2>&1");
  klik(505, 182);
  jalankanSh("DISPLAY=" + x_.nama() + " xdotool key ctrl+v Return");
  ModelUtama salah = siap;
  salah.pesanKanan = "ID partner harus 6 angka.";
  const QRect pesan(374, 272, 262, 50);
  EXPECT_TRUE(tungguSampai([&] { return (psnr = mirip(salah, pesan)) >= 35; }, 10s))
      << "right-hand message PSNR " << psnr;

  // A viewer session of this program reaches the host: the request, its check string and its
  // countdown.
  auto sambung = sambungPenonton(kode);
  ASSERT_TRUE(sambung) << sambung.error().teks;
  std::shared_ptr<Penonton> p = *sambung;
  std::mutex mu;
  std::string akhir;
  std::atomic<bool> selesai = false;
  p->dengar({.akhir = [&](const std::string& t) {
    std::lock_guard kunci(mu);
    akhir = t;
    selesai = true;
  }});
  std::thread loop([p] { p->jalankan(); });

  // The session is encrypted: the prompt shows the check string the viewer shows.
  ASSERT_TRUE(tungguSampai([&] { return p->cuplikan().sandi == 1; }));
  ModelUtama minta = siap;
  minta.izinNama = namaKomputer();
  minta.izinPeriksa = p->cuplikan().periksa;
  const QRect panel(42, 100, 266, 160), hitung(42, 266, 266, 20);
  EXPECT_TRUE(tungguSampai([&] { return (psnr = mirip(minta, panel)) >= 35; }, 10s))
      << "request panel PSNR " << psnr;
  // The countdown is one of the last few seconds' texts and moves on.
  auto detikNampak = [&] {
    for (int s = 60; s >= 30; --s) {
      minta.izinSisa = s;
      if (mirip(minta, hitung) >= 35) return s;
    }
    return -1;
  };
  const int detik = detikNampak();
  EXPECT_GE(detik, 30);
  EXPECT_TRUE(tungguSampai([&] { return detikNampak() < detik; }, 5s));

  // "Izinkan" starts the session: the viewer gets pictures, the window shows the controller.
  klik(106, 233);
  EXPECT_TRUE(tungguSampai([&] { return p->cuplikan().dapat; }))
      << logTuan() << isiBerkas(folder_ / "tuan.out");
  EXPECT_NE(logTuan().find("izin dijawab: true"), std::string::npos);
  ModelUtama dikendali = siap;
  dikendali.remoteNama = namaKomputer();
  EXPECT_TRUE(tungguSampai([&] { return (psnr = mirip(dikendali, panel)) >= 35; }, 10s))
      << "controller panel PSNR " << psnr;

  // "Putuskan" ends it with its reason at the viewer; the code is shown again.
  klik(175, 233);
  EXPECT_TRUE(tungguSampai([&] { return selesai.load(); }, 10s));
  {
    std::lock_guard kunci(mu);
    EXPECT_EQ(akhir, "Diputus oleh pengguna komputer itu");
  }
  loop.join();
  EXPECT_TRUE(tungguSampai([&] { return (psnr = mirip(siap, kartuKiri)) >= 35; }, 10s))
      << "left card PSNR " << psnr;

  // Closing the main window ends the program in order, with status 0.
  ASSERT_TRUE(mintaTutupX(x_.nama(), jendela_));
  EXPECT_TRUE(tungguSampai([&] { return tuan_->selesai(); }, 10s));
  EXPECT_EQ(tuan_->henti(), 0);
  EXPECT_TRUE(berakhirRapi()) << logTuan();
}

TEST_F(JendelaUtamaSistemUji, SinyalHentiMemberitahuPenontonLaluKeluarDariMain) {
  mulaiTuan({"REMOTE_KAVRA_UJI_IZIN=1"});
  const std::string kode = kodeTuan();
  ASSERT_EQ(kode.size(), 6u) << isiBerkas(folder_ / "tuan.out");
  ASSERT_TRUE(tungguSampai([&] { return cariUtama(x_.nama(), jendela_, vx_, vy_); }));
  auto sambung = sambungPenonton(kode);
  ASSERT_TRUE(sambung) << sambung.error().teks;
  std::shared_ptr<Penonton> p = *sambung;
  std::mutex mu;
  std::string akhir;
  PendengarPenonton d;
  d.akhir = [&](const std::string& t) {
    std::lock_guard kunci(mu);
    if (akhir.empty()) akhir = t;
  };
  p->dengar(std::move(d));
  std::jthread loop([p] { p->jalankan(); });
  struct TutupLink {  // ends the loop before it is joined, whatever the test's outcome
    std::shared_ptr<Penonton> p;
    ~TutupLink() { p->putuskan(); }
  } tutupLink{p};
  ASSERT_TRUE(tungguSampai([&] { return p->cuplikan().dapat; })) << logTuan();

  // SIGTERM during a session: the viewer is told why, and the program returns from main.
  EXPECT_EQ(tuan_->henti(10s), 0);
  EXPECT_TRUE(tungguSampai([&] {
    std::lock_guard kunci(mu);
    return !akhir.empty();
  }));
  {
    std::lock_guard kunci(mu);
    EXPECT_EQ(akhir, "Vevize Kavra ditutup di komputer itu");
  }
  EXPECT_TRUE(berakhirRapi()) << logTuan();
}

}  // namespace
}  // namespace kavra
