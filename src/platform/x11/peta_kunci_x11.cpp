#include "platform/x11/peta_kunci_x11.h"

#include <utility>

namespace kavra {
namespace {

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

}  // namespace

std::uint32_t keysymDariWire(int wire) {
  if (wire >= 65 && wire <= 90) return static_cast<std::uint32_t>('a' + (wire - 65));
  if (wire >= 48 && wire <= 57) return static_cast<std::uint32_t>('0' + (wire - 48));
  if (wire >= 96 && wire <= 105) return 0xffb0u + static_cast<std::uint32_t>(wire - 96);    // KP_0
  if (wire >= 112 && wire <= 123) return 0xffbeu + static_cast<std::uint32_t>(wire - 112);  // F1
  for (auto [w, k] : kTunggal) {
    if (w == wire) return k;
  }
  return 0;
}

}  // namespace kavra
