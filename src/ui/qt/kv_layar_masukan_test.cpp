// The input capture of KVLayar, observed through recorded AksiLayar calls.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include "bantu/gambar_layar_uji.h"
#include "bantu/layar_qt_uji.h"
#include "ui/qt/kv_layar.h"

namespace kavra {
namespace {

using Daftar = std::vector<std::string>;

// Each test starts from a live view showing one picture, and checks the lines that the recording
// AksiLayar collects. In those lines a mouse entry reads session, kind (0 move, 1 press, 2
// release), x, y and button (0 left, 1 middle, 2 right), and a key entry reads session, wire code
// and 1 for a release.
class MasukanLayarUji : public ::testing::Test {
 protected:
  void SetUp() override {
    uji::pastikanAplikasi();
    v = std::make_unique<KVLayar>(1, rek.aksi());
    // The resize comes after the first picture because that picture fits the window to itself,
    // which would otherwise override the chosen size.
    v->show();
    // A 2000 × 1000 picture in a 1000 × 544 view is drawn at (0, 44, 1000, 500).
    v->aturGambar(uji::gambarPenuh(2000, 1000, 0x2040C0));
    v->resize(1000, 544);
    // A view counts as live only with state 1 and a picture present, so both must be set before
    // any input is forwarded.
    hidup(true);
    // Drops whatever the setup itself recorded, so each test sees only its own calls.
    rek.ambil();
  }
  void hidup(bool ya) {
    InfoLayar i;
    i.status = ya ? 1 : 0;
    i.mutu = "otomatis";
    v->aturInfo(i);
  }
  // `tahan` is the set of buttons held after the event. The view itself tracks held buttons from
  // press and release, so clamping depends on the event order and not on this argument.
  void mouse(QEvent::Type t, QPointF titik, Qt::MouseButton b, Qt::MouseButtons tahan) {
    QMouseEvent e(t, titik, v->mapToGlobal(titik), b, tahan, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &e);
  }
  // Every wheel event is aimed at a point inside the picture. Only the pixel and angle deltas
  // vary, and both go to unitRoda.
  void roda(QPoint piksel, QPoint sudut) {
    QWheelEvent e(QPointF(500, 300), QPointF(500, 300), piksel, sudut, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v.get(), &e);
  }
  // `ulang` marks the event as an auto-repeat. The view drops repeated releases and forwards
  // repeated presses.
  void kunci(QEvent::Type t, int k, Qt::KeyboardModifiers mod = Qt::NoModifier,
             bool ulang = false) {
    QKeyEvent e(t, k, mod, QString(), ulang);
    QCoreApplication::sendEvent(v.get(), &e);
  }
  void tekanLepas(int k, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    kunci(QEvent::KeyPress, k, mod);
    kunci(QEvent::KeyRelease, k, mod);
  }

  uji::Rekaman rek;
  std::unique_ptr<KVLayar> v;
};

// At 2 remote pixels per point, (500, 294) maps to ((500 − 0) × 2, (294 − 44) × 2) = (1000, 500).
// With the left button held, x 1200 is clamped to the right edge (1998) and y becomes (300 − 44) ×
// 2 = 512.
TEST_F(MasukanLayarUji, KejadianPenunjukKePikselRemoteDanDijepitSaatDitahan) {
  mouse(QEvent::MouseMove, {500, 294}, Qt::NoButton, Qt::NoButton);
  mouse(QEvent::MouseMove, {500, 20}, Qt::NoButton, Qt::NoButton);  // over the toolbar: nothing
  mouse(QEvent::MouseButtonPress, {500, 294}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, {1200, 300}, Qt::NoButton, Qt::LeftButton);  // dragged past the edge
  mouse(QEvent::MouseButtonRelease, {1200, 300}, Qt::LeftButton, Qt::NoButton);
  mouse(QEvent::MouseMove, {1200, 300}, Qt::NoButton, Qt::NoButton);  // outside, nothing held
  // Right and middle buttons are forwarded in the toolbar too, clamped onto the picture.
  mouse(QEvent::MouseButtonPress, {500, 20}, Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, {500, 20}, Qt::RightButton, Qt::NoButton);
  // The bottom-right corner of the view lands on the last remote pixel, (1999, 999).
  mouse(QEvent::MouseButtonPress, {999.9, 543.9}, Qt::MiddleButton, Qt::MiddleButton);
  mouse(QEvent::MouseButtonRelease, {999.9, 543.9}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(rek.ambil(),
            (Daftar{"mouse 1 0 1000 500 0", "mouse 1 1 1000 500 0", "mouse 1 0 1998 512 0",
                    "mouse 1 2 1998 512 0", "mouse 1 1 1000 0 2", "mouse 1 2 1000 0 2",
                    "mouse 1 1 1999 999 1", "mouse 1 2 1999 999 1"}));

  // Not live: nothing is sent.
  hidup(false);
  // The press still sets the held-button bits, but nothing is sent while the view is not live.
  mouse(QEvent::MouseButtonPress, {500, 294}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {500, 294}, Qt::LeftButton, Qt::NoButton);
  roda({}, {0, 120});
  tekanLepas(Qt::Key_A);
  EXPECT_EQ(rek.ambil(), Daftar{});
}

// The notches below are inferred only from the expected list: four 30-pixel touchpad steps add up
// to one 120 notch, and eight −15 steps add up to a single −120.
TEST_F(MasukanLayarUji, KejadianRodaDijumlahkanMenjadiTakik) {
  for (int i = 0; i < 4; ++i) roda({0, 30}, {0, 90});  // touchpad: pixel deltas
  roda({0, -5}, {0, -15});                             // turning back drops the rest
  roda({}, {0, 120});                                  // a classic notch
  roda({}, {0, 120});
  for (int i = 0; i < 8; ++i) roda({}, {0, -15});  // a high-resolution wheel
  EXPECT_EQ(rek.ambil(), (Daftar{"roda 1 120", "roda 1 120", "roda 1 120", "roda 1 -120"}));
}

// Shift does not change the code: A and Shift+A both give 65, and Shift+! gives 49. The keypad
// modifier selects keypad codes, for example 101 for keypad 5.
TEST_F(MasukanLayarUji, KunciMenjadiKodeKabel) {
  const struct {
    int kunci;
    Qt::KeyboardModifiers mod;
    int kode;
  } kasus[] = {
      {Qt::Key_A, Qt::NoModifier, 65},          {Qt::Key_A, Qt::ShiftModifier, 65},
      {Qt::Key_Exclam, Qt::ShiftModifier, 49},  {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Equal, Qt::KeypadModifier, 187}, {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_Control, Qt::NoModifier, 17},    {Qt::Key_Super_L, Qt::NoModifier, 91},
      {Qt::Key_Tab, Qt::NoModifier, 9},         {Qt::Key_F5, Qt::NoModifier, 116},
  };
  for (const auto& k : kasus) {
    tekanLepas(k.kunci, k.mod);
    const std::string kode = std::to_string(k.kode);
    EXPECT_EQ(rek.ambil(), (Daftar{"tombol 1 " + kode + " 0", "tombol 1 " + kode + " 1"}))
        << "Qt key 0x" << std::hex << k.kunci;
  }
  // Tab reaches tombolKunci through event(), so focus must not move. The active-window clause
  // allows for a platform where the window never becomes active.
  EXPECT_TRUE(v->hasFocus() || !v->isActiveWindow()) << "Tab did not move the focus away";

  // kodeWireQt returns no positive code for this key, so tombolKunci returns before calling
  // AksiLayar.
  tekanLepas(Qt::Key_F13);  // no wire code
  EXPECT_EQ(rek.ambil(), Daftar{});

  // Caps Lock: a press and release pair on each press, whichever way the lock went.
  tekanLepas(Qt::Key_CapsLock);
  tekanLepas(Qt::Key_CapsLock);
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 20 0", "tombol 1 20 1", "tombol 1 20 0", "tombol 1 20 1"}));

  // A held key repeats its press and sends one release.
  kunci(QEvent::KeyPress, Qt::Key_B);
  kunci(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, true);
  kunci(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, true);
  kunci(QEvent::KeyRelease, Qt::Key_B);
  EXPECT_EQ(rek.ambil(), (Daftar{"tombol 1 66 0", "tombol 1 66 0", "tombol 1 66 1"}));
}

TEST_F(MasukanLayarUji, PintasanControlKeRemoteSaatHidup) {
  QKeyEvent timpa(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  // The event is ignored before sending, so an accepted result can only come from the view.
  timpa.ignore();
  QCoreApplication::sendEvent(v.get(), &timpa);
  EXPECT_TRUE(timpa.isAccepted());

  kunci(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  tekanLepas(Qt::Key_C, Qt::ControlModifier);
  kunci(QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 17 0", "tombol 1 67 0", "tombol 1 67 1", "tombol 1 17 1"}));

  hidup(false);
  QKeyEvent lokal(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  lokal.ignore();
  QCoreApplication::sendEvent(v.get(), &lokal);
  // When the view is not live the event falls through to QWidget::event and stays ignored, which
  // leaves it to the application's shortcuts.
  EXPECT_FALSE(lokal.isAccepted());
}

TEST_F(MasukanLayarUji, ControlVMenempelFileDuluLaluTeksAtauMengirimKunci) {
  // No file list is set here, so tempelPapan falls back to the text.
  rek.papanTeks = "halo dunia";
  kunci(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  kunci(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  kunci(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);  // swallowed
  kunci(QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_EQ(rek.ambil(), (Daftar{"tombol 1 17 0", "tempel 1 halo dunia", "tombol 1 17 1"}));

  // Control let go before V: the V release is still swallowed.
  kunci(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  // telanV_ was set by the press, so this release is swallowed even though it carries no Control
  // modifier.
  kunci(QEvent::KeyRelease, Qt::Key_V);
  EXPECT_EQ(rek.ambil(), (Daftar{"tempel 1 halo dunia"}));

  // The list goes over whole: a name holding a line break stays one path.
  const std::vector<std::filesystem::path> papan{"/tmp/a.txt", "/tmp/b folder",
                                                 "/tmp/baris\nbaru.txt"};
  // Files take priority over text. The whole list goes in a single tempelFile call, in order.
  rek.papanFile = papan;
  tekanLepas(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(rek.ambil(), (Daftar{"tempelFile 1 3"}));
  ASSERT_EQ(rek.fileDitempel.size(), 1u);
  EXPECT_EQ(rek.fileDitempel[0], papan);

  rek.papanFile.reset();
  rek.papanTeks.clear();
  // With both clipboards empty, tempelPapan returns false and telanV_ stays false, so both the
  // press and the release go out as key 86.
  tekanLepas(Qt::Key_V, Qt::ControlModifier);
  tekanLepas(Qt::Key_V);  // without Control it is the key
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 86 0", "tombol 1 86 1", "tombol 1 86 0", "tombol 1 86 1"}));
}

TEST_F(MasukanLayarUji, FileLokalYangDijatuhkanDitempelDiRemote) {
  // Sends a drag-enter and then a drop with the same data, and reports whether the enter was
  // accepted.
  auto jatuhkan = [&](const QList<QUrl>& url) {
    QMimeData d;
    d.setUrls(url);
    QDragEnterEvent masuk(QPoint(500, 300), Qt::CopyAction, &d, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &masuk);
    QDropEvent jatuh(QPointF(500, 300), Qt::CopyAction, &d, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &jatuh);
    return masuk.isAccepted();
  };
  EXPECT_TRUE(
      jatuhkan({QUrl::fromLocalFile("/tmp/laporan akhir.pdf"), QUrl("https://contoh.test/x"),
                QUrl::fromLocalFile("/tmp/Folder é"), QUrl::fromLocalFile("/tmp/dua\nbaris")}));
  // jalurSeret skips the https URL, so three local paths remain, kept in their order and with
  // their exact characters.
  EXPECT_EQ(rek.ambil(), (Daftar{"tempelFile 1 3"}));
  ASSERT_EQ(rek.fileDitempel.size(), 1u);
  EXPECT_EQ(rek.fileDitempel[0],
            (std::vector<std::filesystem::path>{"/tmp/laporan akhir.pdf", "/tmp/Folder é",
                                                "/tmp/dua\nbaris"}));
  EXPECT_FALSE(jatuhkan({QUrl("https://contoh.test/x")})) << "nothing local to send";
  hidup(false);
  EXPECT_FALSE(jatuhkan({QUrl::fromLocalFile("/tmp/a.txt")})) << "not while waiting";
  EXPECT_TRUE(rek.ambil().empty());
}

// The held Super press sets superDitekan_. The Shift press is sent but never tracked.
TEST_F(MasukanLayarUji, KehilanganPapanKetikMelepasPengubah) {
  kunci(QEvent::KeyPress, Qt::Key_Super_L);
  kunci(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  rek.ambil();
  QFocusEvent keluar(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(v.get(), &keluar);
  // lepasPengubah always releases Shift, Control and Alt, whatever was actually held. Super is
  // released only because superDitekan_ was set, and it is cleared then, so the second focus-out
  // omits 91.
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 16 1", "tombol 1 17 1", "tombol 1 18 1", "tombol 1 91 1"}));
  QFocusEvent lagi(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(v.get(), &lagi);
  EXPECT_EQ(rek.ambil(), (Daftar{"tombol 1 16 1", "tombol 1 17 1", "tombol 1 18 1"}));

  hidup(false);
  QFocusEvent mati(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(v.get(), &mati);
  // Modifiers are released on focus-out only while the view is live.
  EXPECT_EQ(rek.ambil(), Daftar{});
}

TEST_F(MasukanLayarUji, AltTabTetapLokal) {
  kunci(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  kunci(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
  kunci(QEvent::KeyRelease, Qt::Key_Tab, Qt::AltModifier);
  // The Alt press is forwarded as a key. The Tab press then releases the modifiers on the remote,
  // sets the swallow flag and gives up the grab, and the Tab release is swallowed.
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 18 0", "tombol 1 16 1", "tombol 1 17 1", "tombol 1 18 1"}));
  // Alt let go before Tab: the Tab release stays local too.
  kunci(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
  // This Alt release goes out as an ordinary key (18 1) after the three modifier releases caused
  // by the Tab press. telanTab_ still swallows the Tab release that follows.
  kunci(QEvent::KeyRelease, Qt::Key_Alt);
  kunci(QEvent::KeyRelease, Qt::Key_Tab);
  EXPECT_EQ(rek.ambil(),
            (Daftar{"tombol 1 16 1", "tombol 1 17 1", "tombol 1 18 1", "tombol 1 18 1"}));
}

}  // namespace
}  // namespace kavra
