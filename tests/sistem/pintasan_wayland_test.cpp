// The viewer window natively on the headless Wayland desktop: while shown it holds a shortcut
// inhibitor that the compositor reports active, a hidden window gives it up and a shown one
// takes a fresh one, a closed window leaves none; and the desktop's own close shortcut, typed
// through the desktop's input, reaches the view as keys instead of closing the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bantu/gambar_layar_uji.h"
#include "bantu/layar_qt_uji.h"
#include "bantu/wayland_uji.h"
#include "platform/wayland/portal_wayland.h"
#include "ui/qt/jendela_layar.h"
#include "ui/qt/pintasan_wayland.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

}  // namespace
}  // namespace kavra

// Qt's Wayland plugin leaves its seat objects behind at exit; whole allocation stacks let the
// leak suppressions see whose they are.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kavra {
namespace {

// Runs the Qt loop until `syarat` holds or `batas` passed.
template <class F>
bool putarSampai(F syarat, std::chrono::milliseconds batas = 10s) {
  const auto akhir = std::chrono::steady_clock::now() + batas;
  while (!syarat()) {
    if (std::chrono::steady_clock::now() > akhir) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

InfoLayar info(int status) {
  InfoLayar i;
  i.status = status;
  i.mutu = "otomatis";
  return i;
}

class PintasanWaylandUji : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    w_ = new WaylandUji();
    if (!w_->siap()) return;
    // The application joins the desktop: its environment must be in place before Qt starts.
    w_->pasangEnv();
    static int argc = 1;
    static char nama[] = "pintasan_wayland_test";
    static char* argv[] = {nama, nullptr};
    app_ = new QApplication(argc, argv);
    muatFontKV();
  }
  static void TearDownTestSuite() {
    // Qt leaves first: a compositor gone under a live connection ends the process.
    delete app_;
    app_ = nullptr;
    delete w_;
    w_ = nullptr;
  }
  void SetUp() override {
    if (w_->tidakTerpasang()) GTEST_SKIP() << w_->sebab();
    ASSERT_TRUE(w_->siap()) << w_->sebab();
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  }
  void TearDown() override {
    for (int n : {1, 2}) {
      if (KVLayar* v = tabel_.layar(n)) v->aturInfo(info(2));  // ended: closing asks nothing
      tabel_.tutup(n);
    }
    putarSampai([] { return PintasanWayland::jumlahPenghambat() == 0; }, 2s);
  }

  static PintasanWayland* pintasanDari(KVLayar* v) {
    return v->window()->findChild<PintasanWayland*>();
  }

  static WaylandUji* w_;
  static QApplication* app_;
  uji::Rekaman rek_;
  TabelJendelaLayar tabel_{rek_.aksi()};
};
WaylandUji* PintasanWaylandUji::w_ = nullptr;
QApplication* PintasanWaylandUji::app_ = nullptr;

TEST_F(PintasanWaylandUji, PenghambatHidupSelamaJendelaTampil) {
  KVLayar* v = tabel_.buka(1, "Kantor — Vevize Kavra");
  QPointer<PintasanWayland> p = pintasanDari(v);
  ASSERT_TRUE(p);
  ASSERT_TRUE(putarSampai([&] { return p->aktif(); })) << "the compositor never granted it";
  EXPECT_EQ(PintasanWayland::jumlahPenghambat(), 1);

  // Hidden, the surface goes and so does the inhibitor; shown again, a new one is granted (a
  // second inhibitor for one surface would be a protocol error that ends the connection).
  v->window()->hide();
  ASSERT_TRUE(putarSampai([&] { return !p->ada(); }, 2s));
  EXPECT_FALSE(p->aktif());
  EXPECT_EQ(PintasanWayland::jumlahPenghambat(), 0);
  v->window()->show();
  ASSERT_TRUE(putarSampai([&] { return p->aktif(); })) << "not granted after showing again";
  EXPECT_EQ(PintasanWayland::jumlahPenghambat(), 1);

  // Closing the ended window removes it with its inhibitor.
  v->aturInfo(info(2));
  EXPECT_TRUE(v->window()->close());
  EXPECT_TRUE(putarSampai([&] { return p.isNull(); }, 2s));
  EXPECT_EQ(PintasanWayland::jumlahPenghambat(), 0);
}

TEST_F(PintasanWaylandUji, PintasanDesktopSampaiKeLayarJarakJauh) {
  KVLayar* v = tabel_.buka(2, "Rumah — Vevize Kavra");
  v->aturInfo(info(1));
  v->aturGambar(uji::gambarPenuh(640, 360, 0x336699));
  PintasanWayland* p = pintasanDari(v);
  ASSERT_TRUE(p);
  ASSERT_TRUE(putarSampai([&] { return p->aktif(); }));

  PengaturanPortal atur;
  atur.batasPanggil = 5000ms;
  atur.batasDialog = 5000ms;
  auto sesi = SesiPortal::mulai(atur);
  ASSERT_TRUE(sesi) << sesi.error().teks;
  auto kunci = [&](std::uint32_t keysym, int evdev, bool tekan) {
    (*sesi)->kunci(keysym, evdev, tekan);
  };
  auto ada = [&](const std::string& baris) {
    return std::find(rek_.panggilan.begin(), rek_.panggilan.end(), baris) != rek_.panggilan.end();
  };
  // The desktop's seat has no keyboard until first used: Shift until the view hears it.
  ASSERT_TRUE(putarSampai([&] {
    kunci(0xffe1, 42, true);
    kunci(0xffe1, 42, false);
    return putarSampai([&] { return ada("tombol 2 16 1"); }, 200ms);
  }));

  // Alt+F4 is the desktop's "close window"; with the inhibitor both keys reach the view and the
  // window is not asked to close. Each key waits for the one before: the portal does not keep
  // the order of calls sent at once.
  const struct {
    std::uint32_t keysym;
    int evdev;
    bool tekan;
    const char* baris;
  } langkah[] = {{0xffe9, 56, true, "tombol 2 18 0"},
                 {0xffc1, 62, true, "tombol 2 115 0"},
                 {0xffc1, 62, false, "tombol 2 115 1"},
                 {0xffe9, 56, false, "tombol 2 18 1"}};
  for (const auto& l : langkah) {
    kunci(l.keysym, l.evdev, l.tekan);
    EXPECT_TRUE(putarSampai([&] { return ada(l.baris); }, 3s)) << l.baris;
  }
  const std::vector<std::string> harap = {"tombol 2 18 0", "tombol 2 115 0", "tombol 2 115 1",
                                          "tombol 2 18 1"};
  std::vector<std::string> dapat;  // a late Shift of the priming aside
  std::copy_if(rek_.panggilan.begin(), rek_.panggilan.end(), std::back_inserter(dapat),
               [](const std::string& b) { return b.rfind("tombol 2 16 ", 0) != 0; });
  EXPECT_EQ(dapat, harap);
  EXPECT_EQ(tabel_.layar(2), v);
}

}  // namespace
}  // namespace kavra
