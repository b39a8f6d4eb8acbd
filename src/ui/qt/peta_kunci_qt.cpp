#include "ui/qt/peta_kunci_qt.h"

#include <Qt>

namespace kavra {
namespace {

// Keys whose code does not depend on the keypad flag.
int kodeTetap(int k) {
  switch (k) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Clear:
      return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return 18;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
    case Qt::Key_Help:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return 91;
    case Qt::Key_Menu:
      return 93;
    // Shifted symbols of the US layout, sent as the key that types them.
    case Qt::Key_Exclam:
      return 49;
    case Qt::Key_At:
      return 50;
    case Qt::Key_NumberSign:
      return 51;
    case Qt::Key_Dollar:
      return 52;
    case Qt::Key_Percent:
      return 53;
    case Qt::Key_AsciiCircum:
      return 54;
    case Qt::Key_Ampersand:
      return 55;
    case Qt::Key_ParenLeft:
      return 57;
    case Qt::Key_ParenRight:
      return 48;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    default:
      return -1;
  }
}

// Keys that the keypad has too, each with its main-block and keypad code.
struct KunciGanda {
  int kunci, biasa, keypad;
};
constexpr KunciGanda kGanda[] = {
    {Qt::Key_Asterisk, 56, 106}, {Qt::Key_Plus, 187, 107},  {Qt::Key_Minus, 189, 109},
    {Qt::Key_Period, 190, 110},  {Qt::Key_Comma, 188, 110}, {Qt::Key_Slash, 191, 111},
    {Qt::Key_Equal, 187, 187},
};

}  // namespace

int kodeWireQt(int kunci, bool keypad) {
  if (kunci >= Qt::Key_A && kunci <= Qt::Key_Z) return 65 + (kunci - Qt::Key_A);
  if (kunci >= Qt::Key_0 && kunci <= Qt::Key_9) return (keypad ? 96 : 48) + (kunci - Qt::Key_0);
  if (kunci >= Qt::Key_F1 && kunci <= Qt::Key_F12) return 112 + (kunci - Qt::Key_F1);
  for (const auto& g : kGanda) {
    if (g.kunci == kunci) return keypad ? g.keypad : g.biasa;
  }
  return kodeTetap(kunci);
}

}  // namespace kavra
