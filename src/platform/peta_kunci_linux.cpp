/*
 * Translates a wire key code into two Linux forms: a keysym (keysymDariWire) and an evdev key
 * position (kodeEvdevDariWire). Both check the same four contiguous ranges (letters, digits,
 * keypad digits, F1 to F12) by offset, then scan a pair table for the remaining keys. `kTunggal`
 * and `kEvdev` list the same wire codes in the same order, so a code gives a nonzero result from
 * one function exactly when it does from the other. Any wire code missing from both the ranges and
 * the tables gives 0 from each.
 */
#include "platform/peta_kunci_linux.h"

#include <utility>

#include <linux/input-event-codes.h>

namespace kavra {
namespace {

// Adding a wire code here also needs a matching entry in `kEvdev`; otherwise the keysym and evdev
// lookups stop agreeing on which codes inject something.
constexpr std::pair<int, std::uint32_t> kTunggal[] = {
    {8, 0xff08},    // BackSpace
    {9, 0xff09},    // Tab
    {13, 0xff0d},   // Return
    {16, 0xffe1},   // Shift_L
    {17, 0xffe3},   // Control_L
    {18, 0xffe9},   // Alt_L
    {20, 0xffe5},   // Caps_Lock
    {27, 0xff1b},   // Escape
    {32, 0x0020},   // space
    {33, 0xff55},   // Prior
    {34, 0xff56},   // Next
    {35, 0xff57},   // End
    {36, 0xff50},   // Home
    {37, 0xff51},   // Left
    {38, 0xff52},   // Up
    {39, 0xff53},   // Right
    {40, 0xff54},   // Down
    {45, 0xff63},   // Insert
    {46, 0xffff},   // Delete
    {91, 0xffeb},   // Super_L
    {92, 0xffec},   // Super_R
    {93, 0xff67},   // Menu
    {106, 0xffaa},  // KP_Multiply
    {107, 0xffab},  // KP_Add
    {109, 0xffad},  // KP_Subtract
    {110, 0xffae},  // KP_Decimal
    {111, 0xffaf},  // KP_Divide
    {186, 0x003b},  // semicolon
    {187, 0x003d},  // equal
    {188, 0x002c},  // comma
    {189, 0x002d},  // minus
    {190, 0x002e},  // period
    {191, 0x002f},  // slash
    {192, 0x0060},  // grave
    {219, 0x005b},  // bracketleft
    {220, 0x005c},  // backslash
    {221, 0x005d},  // bracketright
    {222, 0x0027},  // apostrophe
};

// Entries are evdev key positions rather than characters, so 186 is the key holding semicolon
// whatever the layout types.
constexpr std::pair<int, int> kEvdev[] = {
    {8, KEY_BACKSPACE},    {9, KEY_TAB},          {13, KEY_ENTER},       {16, KEY_LEFTSHIFT},
    {17, KEY_LEFTCTRL},    {18, KEY_LEFTALT},     {20, KEY_CAPSLOCK},    {27, KEY_ESC},
    {32, KEY_SPACE},       {33, KEY_PAGEUP},      {34, KEY_PAGEDOWN},    {35, KEY_END},
    {36, KEY_HOME},        {37, KEY_LEFT},        {38, KEY_UP},          {39, KEY_RIGHT},
    {40, KEY_DOWN},        {45, KEY_INSERT},      {46, KEY_DELETE},      {91, KEY_LEFTMETA},
    {92, KEY_RIGHTMETA},   {93, KEY_COMPOSE},     {106, KEY_KPASTERISK}, {107, KEY_KPPLUS},
    {109, KEY_KPMINUS},    {110, KEY_KPDOT},      {111, KEY_KPSLASH},    {186, KEY_SEMICOLON},
    {187, KEY_EQUAL},      {188, KEY_COMMA},      {189, KEY_MINUS},      {190, KEY_DOT},
    {191, KEY_SLASH},      {192, KEY_GRAVE},      {219, KEY_LEFTBRACE},  {220, KEY_BACKSLASH},
    {221, KEY_RIGHTBRACE}, {222, KEY_APOSTROPHE},
};

// Letters A to Z by position on the keyboard.
constexpr int kHuruf[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};
// Indexed by wire minus 48, starting at KEY_0. The evdev numbering puts KEY_0 after KEY_9, so wire
// 48 gives 11 while wire 49 gives KEY_1.
constexpr int kAngka[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
constexpr int kAngkaKp[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                              KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
constexpr int kFungsi[12] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                             KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};

}  // namespace

// There is no range check up front: codes outside the four ranges fall through to the table scan,
// and an unlisted code, including a negative one, returns 0.
int kodeEvdevDariWire(int wire) {
  if (wire >= 65 && wire <= 90) return kHuruf[wire - 65];
  if (wire >= 48 && wire <= 57) return kAngka[wire - 48];
  if (wire >= 96 && wire <= 105) return kAngkaKp[wire - 96];
  if (wire >= 112 && wire <= 123) return kFungsi[wire - 112];
  for (auto [w, k] : kEvdev) {
    if (w == wire) return k;
  }
  return 0;
}

std::uint32_t keysymDariWire(int wire) {
  // Letters always give the lowercase keysym, so wire 65 gives 'a'; any shift state is not part of
  // this value.
  if (wire >= 65 && wire <= 90) return static_cast<std::uint32_t>('a' + (wire - 65));
  if (wire >= 48 && wire <= 57) return static_cast<std::uint32_t>('0' + (wire - 48));
  // Keypad digits are contiguous keysyms: wire 96 gives 0xffb0 and wire 105 gives 0xffb9.
  if (wire >= 96 && wire <= 105) return 0xffb0u + static_cast<std::uint32_t>(wire - 96);    // KP_0
  // Wire 123 gives 0xffbe + 11 = 0xffc9, the keysym of F12.
  if (wire >= 112 && wire <= 123) return 0xffbeu + static_cast<std::uint32_t>(wire - 112);  // F1
  for (auto [w, k] : kTunggal) {
    if (w == wire) return k;
  }
  return 0;
}

}  // namespace kavra
