#include "kodek/bagi_pesan.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "kodek/bingkai.h"

namespace kavra {
namespace {

bool bertumpuk(const Kotak& a, const Kotak& b) {
  return !a.kosong() && !b.kosong() && a.kiri < b.kanan && b.kiri < a.kanan && a.atas < b.bawah &&
         b.atas < a.bawah;
}

// Sorts d by kunci(index), keeping the existing order among equal keys, without allocating once
// the scratch vectors have grown: each entry is sorted as (key << 32 | position).
template <class F>
void urutkanStabil(std::vector<std::uint32_t>& d, F kunci, UrutanPesan& u) {
  u.kerja.clear();
  for (std::size_t p = 0; p < d.size(); ++p) {
    u.kerja.push_back(static_cast<std::uint64_t>(kunci(d[p])) << 32 | p);
  }
  std::sort(u.kerja.begin(), u.kerja.end());
  u.salinan.assign(d.begin(), d.end());
  for (std::size_t k = 0; k < d.size(); ++k) d[k] = u.salinan[u.kerja[k] & 0xFFFFFFFFu];
}

// JPEG boxes first, then nearest first.
void urutkanJpegDulu(std::vector<std::uint32_t>& d, std::span<const KotakJadi> kotak,
                     UrutanPesan& u) {
  urutkanStabil(
      d,
      [&](std::uint32_t i) {
        return (kotak[i].kode == kKodeJpeg ? 0u : 1u << 31) |
               static_cast<std::uint32_t>(u.jarak[i]);
      },
      u);
}

// Moves every box of the first message that a JPEG box of the second would paint over to the end
// of the second message, until a whole pass moves nothing.
void pindahkanTumpukan(std::span<const KotakJadi> kotak, UrutanPesan& u) {
  for (bool pindah = true; pindah;) {
    pindah = false;
    for (std::size_t i = 0; i < u.pertama.size();) {
      const Kotak& r = kotak[u.pertama[i]].r;
      const bool kena = std::any_of(u.kedua.begin(), u.kedua.end(), [&](std::uint32_t k) {
        return kotak[k].kode == kKodeJpeg && bertumpuk(r, kotak[k].r);
      });
      if (!kena) {
        ++i;
        continue;
      }
      u.kedua.push_back(u.pertama[i]);
      u.pertama.erase(u.pertama.begin() + static_cast<std::ptrdiff_t>(i));
      pindah = true;
    }
  }
}

// Splits the boxes (nearest first) between the two messages; false when one would be empty.
bool belah(std::span<const KotakJadi> kotak, std::size_t total, UrutanPesan& u) {
  u.urut.clear();
  for (std::uint32_t i = 0; i < kotak.size(); ++i) u.urut.push_back(i);
  urutkanStabil(
      u.urut, [&](std::uint32_t i) { return static_cast<std::uint32_t>(u.jarak[i]); }, u);
  const std::size_t batas = total * kPersenPertama / 100;
  std::size_t a = 0;
  for (std::uint32_t i : u.urut) {
    if (u.jarak[i] < kJarakKursor && a + kotak[i].isi.size() < batas) {
      u.pertama.push_back(i);
      a += ukuranKawat(kotak[i]);
    } else {
      u.kedua.push_back(i);
    }
  }
  pindahkanTumpukan(kotak, u);
  return !u.pertama.empty() && !u.kedua.empty();
}

}  // namespace

int jarakKotak(const Kotak& r, int x, int y) {
  const long long cx = (r.kiri + r.kanan) / 2, cy = (r.atas + r.bawah) / 2;
  const long long d = std::llabs(cx - x) + std::llabs(cy - y);
  return static_cast<int>(std::min<long long>(d, std::numeric_limits<int>::max()));
}

std::size_t ukuranKawat(const KotakJadi& k) { return k.isi.size() + kPanjangRekaman; }

void bagiPesan(std::span<const KotakJadi> kotak, int x, int y, UrutanPesan& out) {
  out.pertama.clear();
  out.kedua.clear();
  out.jarak.clear();
  std::size_t total = 0;
  for (const KotakJadi& k : kotak) {
    // Capped so that a distance always fits in the 31 bits of a sort key.
    out.jarak.push_back(std::min(jarakKotak(k.r, x, y), 0x3FFFFFFF));
    total += ukuranKawat(k);
  }
  if (total > kBatasBelah && kotak.size() >= 2 && belah(kotak, total, out)) {
    urutkanJpegDulu(out.pertama, kotak, out);
    urutkanJpegDulu(out.kedua, kotak, out);
    return;
  }
  out.pertama.clear();
  out.kedua.clear();
  for (std::uint32_t i = 0; i < kotak.size(); ++i) out.pertama.push_back(i);
  urutkanJpegDulu(out.pertama, kotak, out);
}

void tandaiPetak(const Kotak& r, int lebar, std::span<std::uint8_t> peta) {
  const int kolom = gridPetak(lebar, 1).kolom;
  if (kolom == 0 || r.kosong()) return;
  for (int b = std::max(0, r.atas / kTinggiPetak); b * kTinggiPetak < r.bawah; ++b) {
    for (int c = std::max(0, r.kiri / kLebarPetak); c * kLebarPetak < r.kanan && c < kolom; ++c) {
      const std::size_t n = static_cast<std::size_t>(b) * kolom + c;
      if (n >= peta.size()) return;
      peta[n] = 1;
    }
  }
}

}  // namespace kavra
