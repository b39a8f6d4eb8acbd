/*
 * Maps a Qt key code to a wire key code. Letters, digits and F1–F12 are handled by offset from
 * their range's first key; other keys are looked up in two tables, and the keypad flag chooses
 * between codes only in kGanda.
 */
#include "ui/qt/peta_kunci_qt.h"

#include <Qt>

namespace kavra {
namespace {

// Keys whose code does not depend on the keypad flag.
struct KunciTetap {
  int kunci, kode;
};
// Several Qt keys share one code here, such as both Enter keys or a symbol and the key it is
// shifted from; the loop takes the first match.
constexpr KunciTetap kTetap[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Help, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 91},
    {Qt::Key_Menu, 93},
    // Shifted symbols of the US layout, sent as the key that types them.
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_ParenLeft, 57},
    {Qt::Key_ParenRight, 48},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Less, 188},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Greater, 190},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// Keys that the keypad has too, each with its main-block and keypad code.
struct KunciGanda {
  int kunci, biasa, keypad;
};
// A keypad flag on any key not listed here is ignored, so the keypad's Enter and Home take their
// codes from kTetap.
constexpr KunciGanda kGanda[] = {
    {Qt::Key_Asterisk, 56, 106}, {Qt::Key_Plus, 187, 107},  {Qt::Key_Minus, 189, 109},
    {Qt::Key_Period, 190, 110},  {Qt::Key_Comma, 188, 110}, {Qt::Key_Slash, 191, 111},
    {Qt::Key_Equal, 187, 187},
};

}  // namespace

int kodeWireQt(int kunci, bool keypad) {
  // Qt's codes for A–Z, 0–9 and F1–F12 run in unbroken ranges, so an offset is enough: keypad 7
  // gives 96 + 7 = 103, and F5 gives 112 + 4 = 116.
  if (kunci >= Qt::Key_A && kunci <= Qt::Key_Z) return 65 + (kunci - Qt::Key_A);
  if (kunci >= Qt::Key_0 && kunci <= Qt::Key_9) return (keypad ? 96 : 48) + (kunci - Qt::Key_0);
  if (kunci >= Qt::Key_F1 && kunci <= Qt::Key_F12) return 112 + (kunci - Qt::Key_F1);
  for (const auto& g : kGanda) {
    if (g.kunci == kunci) return keypad ? g.keypad : g.biasa;
  }
  for (const auto& t : kTetap) {
    if (t.kunci == kunci) return t.kode;
  }
  // Any key matched by neither a range nor a table, such as F13 or a non-ASCII key, has no wire
  // code.
  return -1;
}

}  // namespace kavra
