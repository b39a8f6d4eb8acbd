/*
 * Merges palette boxes that sit one above another into their bounding rectangle, in place. The
 * pair loop checks column overlap, the vertical gap, the size and waste limits, and that no other
 * live box meets the union. Only then does warnaPaling, the one step that reads pixels, count
 * colours. Absorbed boxes are marked in habis and removed by a final compaction that keeps the
 * survivors' order.
 */
#include "kodek/gabung_kotak.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kavra {
namespace {

// The rectangle holds at most `batas` colours (alpha ignored).
bool warnaPaling(std::span<const std::uint8_t> gambar, int lebar, const Kotak& r, int batas) {
  std::array<std::uint32_t, 257> warna{};
  int n = 0;
  for (int y = r.atas; y < r.bawah; ++y) {
    const std::uint8_t* p = gambar.data() + (static_cast<std::size_t>(y) * lebar + r.kiri) * 4;
    // No masked colour has a top byte set, so the first pixel of each row is never taken for a
    // repeat.
    std::uint32_t lalu = 0xffffffffu;
    for (int x = 0; x < r.lebar(); ++x, p += 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      v &= 0x00ffffffu;
      if (v == lalu) continue;
      lalu = v;
      if (std::find(warna.begin(), warna.begin() + n, v) != warna.begin() + n) continue;
      // Fails on the first colour beyond batas; with batas clamped to 256 by the caller, at most
      // 256 of the 257 slots fill.
      if (n >= batas) return false;
      warna[static_cast<std::size_t>(n++)] = v;
    }
  }
  return true;
}

}  // namespace

void gabungKotakPalet(std::span<const std::uint8_t> gambar, int lebar, int batasWarna,
                      std::vector<RencanaKotak>& kotak) {
  if (lebar <= 0 || batasWarna < 1) return;
  batasWarna = std::min(batasWarna, 256);
  std::vector<std::uint8_t> habis(kotak.size(), 0);
  for (std::size_t i = 0; i < kotak.size(); ++i) {
    if (habis[i] || kotak[i].kelas != kKelasPalet || luas(kotak[i].r) > kLuasGabungMaks) continue;
    for (std::size_t j = i + 1; j < kotak.size(); ++j) {
      const Kotak& a = kotak[i].r;
      const Kotak& b = kotak[j].r;
      if (habis[j] || kotak[j].kelas != kKelasPalet) continue;
      if (a.kiri >= b.kanan || b.kiri >= a.kanan) continue;
      if (b.atas - a.bawah > kCelahGabung || a.atas - b.bawah > kCelahGabung || tumpang(a, b)) {
        continue;
      }
      const Kotak u = gabung(a, b);
      // Example: {0,0,20,20} and {16,20,60,40} give a 2400-pixel union holding 400 + 880, and 1120
      // × 4 > 2400 rejects it.
      if (luas(u) > kLuasGabungMaks || (luas(u) - luas(a) - luas(b)) * 4 > luas(u)) continue;
      bool bebas = true;
      for (std::size_t k = 0; k < kotak.size() && bebas; ++k) {
        if (k != i && k != j && !habis[k] && tumpang(kotak[k].r, u)) bebas = false;
      }
      if (!bebas || !warnaPaling(gambar, lebar, u, batasWarna)) continue;
      kotak[i].r = u;
      habis[j] = 1;
      // After ++j the scan restarts at i + 1.
      j = i;  // the grown box may now reach boxes already passed
    }
  }
  std::size_t tulis = 0;
  for (std::size_t i = 0; i < kotak.size(); ++i) {
    if (!habis[i]) kotak[tulis++] = kotak[i];
  }
  kotak.resize(tulis);
}

}  // namespace kavra
