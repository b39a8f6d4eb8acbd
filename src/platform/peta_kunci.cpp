/*
 * Turns a wire key code into a host key code and into the modifier bit it holds. Letters, digits,
 * keypad digits and F1 to F12 are contiguous wire ranges, so each is looked up by offset in its
 * own array; the remaining keys are found by a linear scan of `kTunggal`.
 */
#include "platform/peta_kunci.h"

#include <array>
#include <utility>

#include "platform/platform_asli.h"

namespace kavra {
namespace {

// Indexed by wire minus 65, so wire 65 reads index 0 and wire 90 reads index 25.
constexpr std::array<int, 26> kHuruf = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                        45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr std::array<int, 10> kAngka = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
constexpr std::array<int, 10> kAngkaPad = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
constexpr std::array<int, 12> kFungsi = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

constexpr std::pair<int, int> kTunggal[] = {
    {8, 51},   {9, 48},   {13, 36},  {16, 56},  {17, 55},  {18, 58},  {20, 57},  {27, 53},
    {32, 49},  {33, 116}, {34, 121}, {35, 119}, {36, 115}, {37, 123}, {38, 126}, {39, 124},
    {40, 125}, {45, 114}, {46, 117}, {91, 59},  {92, 59},  {93, 110}, {106, 67}, {107, 69},
    {109, 78}, {110, 65}, {111, 75}, {186, 41}, {187, 24}, {188, 43}, {189, 27}, {190, 47},
    {191, 44}, {192, 50}, {219, 33}, {220, 42}, {221, 30}, {222, 39},
};

}  // namespace

int kodeHostDariWire(int wire) {
  // Bounds every later lookup: any code below 8 or above 222 returns -1 before any array is
  // indexed or scanned.
  if (wire < 8 || wire > 222) return -1;
  if (wire >= 65 && wire <= 90) return kHuruf[wire - 65];
  if (wire >= 48 && wire <= 57) return kAngka[wire - 48];
  if (wire >= 96 && wire <= 105) return kAngkaPad[wire - 96];
  if (wire >= 112 && wire <= 123) return kFungsi[wire - 112];
  // Wires 91 and 92 both map to host code 59, the same key as the modifier bit they set below. A
  // code within 8 to 222 that has no entry, such as 12, ends at -1.
  for (auto [w, h] : kTunggal) {
    if (w == wire) return h;
  }
  return -1;
}

std::uint64_t bitModifierWire(int wire) {
  switch (wire) {
    case 16:
      return kModShift;
    case 17:
      return kModPerintah;
    case 18:
      return kModOpsi;
    case 91:
    case 92:
      return kModKontrol;
    default:
      return 0;
  }
}

}  // namespace kavra
