#include "ui/qt/masukan_layar.h"

#include <gtest/gtest.h>

#include <Qt>
#include <vector>

#include "ui/qt/peta_kunci_qt.h"

namespace kavra {
namespace {

TEST(KotakGambar, MuatDiBawahBilahAlatTanpaMembesar) {
  struct Kasus {
    int W, H, lebar, tinggi;
    QRect harap;
  };
  const Kasus kasus[] = {
      {1000, 544, 2000, 1000, {0, 44, 1000, 500}},  // scaled down to the width
      {1000, 544, 640, 480, {180, 54, 640, 480}},   // never enlarged: centred one to one
      {800, 344, 1920, 1080, {133, 44, 533, 300}},  // scaled down to the height
      {1000, 544, 0, 0, {}},                        // no picture
      {1000, 44, 640, 480, {}},                     // no room below the toolbar
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(kotakGambar(k.W, k.H, k.lebar, k.tinggi), k.harap) << k.W << "x" << k.H;
  }
}

TEST(KeLayar, TitikTampilanMenjadiPikselRemote) {
  struct Kasus {
    QRect R;
    int lebar, tinggi;
    QPointF titik;
    bool jepit;
    std::optional<QPoint> harap;
  };
  const QRect R(0, 44, 1000, 500);
  const QRect kecil(180, 54, 640, 480);
  const Kasus kasus[] = {
      {R, 2000, 1000, {500, 294}, false, QPoint(1000, 500)},
      {R, 2000, 1000, {999.9, 543.9}, false, QPoint(1999, 999)},
      {R, 2000, 1000, {0, 44}, false, QPoint(0, 0)},
      {R, 2000, 1000, {1000, 300}, false, std::nullopt},      // right edge is outside
      {R, 2000, 1000, {500, 20}, false, std::nullopt},        // over the toolbar
      {R, 2000, 1000, {1200, 300}, true, QPoint(1998, 512)},  // clamped to the last column
      {R, 2000, 1000, {-5, 10}, true, QPoint(0, 0)},
      {kecil, 640, 480, {179, 100}, false, std::nullopt},  // grey margin
      {kecil, 640, 480, {179, 100}, true, QPoint(0, 46)},
      {kecil, 640, 480, {819.5, 533.5}, false, QPoint(639, 479)},
      {QRect(), 640, 480, {10, 100}, true, std::nullopt},  // no picture drawn
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(keLayar(k.R, k.lebar, k.tinggi, k.titik, k.jepit), k.harap)
        << k.titik.x() << "," << k.titik.y() << " jepit " << k.jepit;
  }
}

TEST(RodaLayar, DijumlahkanMenjadiTakikUtuhDanSisanyaDibuangSaatBerbalik) {
  // A touchpad's pixel deltas: 30 four times send one notch and keep 20; turning back drops it.
  RodaLayar r;
  std::vector<int> kirim;
  for (int i = 0; i < 4; ++i) kirim.push_back(r.tambah(unitRoda({0, 30}, {0, 90})));
  EXPECT_EQ(kirim, (std::vector<int>{0, 0, 0, 120}));
  EXPECT_DOUBLE_EQ(r.sisa(), 20);
  EXPECT_EQ(r.tambah(unitRoda({0, -5}, {0, -15})), 0);
  EXPECT_DOUBLE_EQ(r.sisa(), -5);

  // A classic wheel: one notch (angle 120, no pixel delta) is one notch on the remote.
  RodaLayar klasik;
  EXPECT_EQ(klasik.tambah(unitRoda({}, {0, 120})), 120);
  EXPECT_EQ(klasik.tambah(unitRoda({}, {0, -240})), -240);
  EXPECT_DOUBLE_EQ(klasik.sisa(), 0);

  // A high-resolution wheel: eighths of a notch add up to one.
  RodaLayar halus;
  int jumlah = 0;
  for (int i = 0; i < 8; ++i) jumlah += halus.tambah(unitRoda({}, {0, 15}));
  EXPECT_EQ(jumlah, 120);

  // A runaway pixel delta is bounded and leaves nothing behind.
  RodaLayar liar;
  EXPECT_EQ(liar.tambah(unitRoda({0, 2'000'000'000}, {})), 100000 * 120);
  EXPECT_DOUBLE_EQ(liar.sisa(), 0);

  // Horizontal scrolling is not forwarded.
  EXPECT_DOUBLE_EQ(unitRoda({}, {120, 0}), 0);
}

TEST(PetaKunciQt, KunciQtMenjadiKodeKabel) {
  struct Kasus {
    int kunci;
    bool keypad;
    int harap;
  };
  const Kasus kasus[] = {
      {Qt::Key_A, false, 65},
      {Qt::Key_Z, false, 90},
      {Qt::Key_0, false, 48},
      {Qt::Key_9, false, 57},
      {Qt::Key_0, true, 96},
      {Qt::Key_9, true, 105},
      {Qt::Key_F1, false, 112},
      {Qt::Key_F12, false, 123},
      {Qt::Key_F13, false, -1},
      {Qt::Key_Backspace, false, 8},
      {Qt::Key_Tab, false, 9},
      {Qt::Key_Backtab, false, 9},
      {Qt::Key_Clear, true, 12},
      {Qt::Key_Return, false, 13},
      {Qt::Key_Enter, true, 13},
      {Qt::Key_Shift, false, 16},
      {Qt::Key_Control, false, 17},
      {Qt::Key_Alt, false, 18},
      {Qt::Key_AltGr, false, 18},
      {Qt::Key_Super_L, false, 91},
      {Qt::Key_Super_R, false, 91},
      {Qt::Key_Meta, false, 91},
      {Qt::Key_CapsLock, false, 20},
      {Qt::Key_Escape, false, 27},
      {Qt::Key_Space, false, 32},
      {Qt::Key_PageUp, false, 33},
      {Qt::Key_PageDown, false, 34},
      {Qt::Key_End, false, 35},
      {Qt::Key_Home, true, 36},
      {Qt::Key_Left, false, 37},
      {Qt::Key_Up, false, 38},
      {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40},
      {Qt::Key_Insert, false, 45},
      {Qt::Key_Delete, false, 46},
      {Qt::Key_Menu, false, 93},
      {Qt::Key_Asterisk, true, 106},
      {Qt::Key_Plus, true, 107},
      {Qt::Key_Minus, true, 109},
      {Qt::Key_Period, true, 110},
      {Qt::Key_Slash, true, 111},
      {Qt::Key_Equal, true, 187},
      {Qt::Key_Semicolon, false, 186},
      {Qt::Key_Equal, false, 187},
      {Qt::Key_Comma, false, 188},
      {Qt::Key_Minus, false, 189},
      {Qt::Key_Period, false, 190},
      {Qt::Key_Slash, false, 191},
      {Qt::Key_QuoteLeft, false, 192},
      {Qt::Key_BracketLeft, false, 219},
      {Qt::Key_Backslash, false, 220},
      {Qt::Key_BracketRight, false, 221},
      {Qt::Key_Apostrophe, false, 222},
      // Shifted symbols arrive as the key that types them.
      {Qt::Key_Exclam, false, 49},
      {Qt::Key_ParenRight, false, 48},
      {Qt::Key_Asterisk, false, 56},
      {Qt::Key_Plus, false, 187},
      {Qt::Key_Colon, false, 186},
      {Qt::Key_Question, false, 191},
      {Qt::Key_BraceRight, false, 221},
      {Qt::Key_QuoteDbl, false, 222},
      {Qt::Key_AsciiTilde, false, 192},
      // Keys the remote has no code for.
      {Qt::Key_NumLock, false, -1},
      {Qt::Key_Print, false, -1},
      {Qt::Key_unknown, false, -1},
      {0x00E9 /* é */, false, -1},
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(kodeWireQt(k.kunci, k.keypad), k.harap)
        << "Qt key 0x" << std::hex << k.kunci << (k.keypad ? " keypad" : "");
  }
}

}  // namespace
}  // namespace kavra
