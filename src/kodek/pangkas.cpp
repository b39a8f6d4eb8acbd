#include "kodek/pangkas.h"

#include <algorithm>
#include <cstring>

namespace kavra {
namespace {

// A box is split into its tiles' changed rectangles only when there are at most this many and
// together they cover less than 1/kRasioPisah of their bounding rectangle.
constexpr std::size_t kBagianMaks = 3;
constexpr long long kRasioPisah = 4;

}  // namespace

Kotak kotakBeda(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                int lebar, const Kotak& r) {
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  Kotak h{r.kanan, r.bawah, r.kiri, r.atas};
  for (int y = r.atas; y < r.bawah; ++y) {
    const std::size_t o = y * baris + static_cast<std::size_t>(r.kiri) * 4;
    const std::uint8_t* a = sebelum.data() + o;
    const std::uint8_t* b = kini.data() + o;
    const int w = r.lebar();
    if (std::memcmp(a, b, static_cast<std::size_t>(w) * 4) == 0) continue;
    int x0 = 0;
    while (std::memcmp(a + x0 * 4, b + x0 * 4, 4) == 0) ++x0;
    int x1 = w;
    while (std::memcmp(a + (x1 - 1) * 4, b + (x1 - 1) * 4, 4) == 0) --x1;
    h.kiri = std::min(h.kiri, r.kiri + x0);
    h.kanan = std::max(h.kanan, r.kiri + x1);
    h.atas = std::min(h.atas, y);
    h.bawah = std::max(h.bawah, y + 1);
  }
  return h.kosong() ? Kotak{} : h;
}

void pangkasKotak(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                  int lebar, std::vector<RencanaKotak>& kotak) {
  if (lebar <= 0 || sebelum.size() != kini.size()) return;
  // A photo region spans whole tiles from its first to its last photo tile; what it covers
  // beyond the changed pixels is the picture the viewer already holds, sent again lossy.
  std::vector<Kotak> foto;
  for (auto& k : kotak) {
    if (k.kelas != kKelasFoto) continue;
    if (const Kotak b = kotakBeda(sebelum, kini, lebar, k.r); !b.kosong()) k.r = b;
    foto.push_back(k.r);
  }
  std::vector<RencanaKotak> keluar;
  keluar.reserve(kotak.size());
  std::vector<Kotak> bagian;
  for (const auto& k : kotak) {
    const bool bebas =
        std::none_of(foto.begin(), foto.end(), [&](const Kotak& f) { return tumpang(f, k.r); });
    if (k.kelas != kKelasPalet || !bebas) {
      keluar.push_back(k);
      continue;
    }
    // The changed rectangle of each tile of the box, and of the whole box.
    bagian.clear();
    Kotak semua;
    long long jumlahLuas = 0;
    for (int y = k.r.atas; y < k.r.bawah; y += kTinggiPetak) {
      for (int x = k.r.kiri; x < k.r.kanan; x += kLebarPetak) {
        const Kotak t{x, y, std::min(x + kLebarPetak, k.r.kanan),
                      std::min(y + kTinggiPetak, k.r.bawah)};
        const Kotak b = kotakBeda(sebelum, kini, lebar, t);
        if (b.kosong()) continue;
        bagian.push_back(b);
        semua = gabung(semua, b);
        jumlahLuas += luas(b);
      }
    }
    if (bagian.empty()) {
      keluar.push_back(k);
      continue;
    }
    // Splitting pays only for a few small changes far apart (a glyph and a cursor); many
    // pieces cost more in per-box overhead than the pixels between them, which compress well.
    const bool pisah =
        bagian.size() > 1 && bagian.size() <= kBagianMaks && jumlahLuas * kRasioPisah < luas(semua);
    if (pisah) {
      for (const auto& b : bagian) keluar.push_back(RencanaKotak{b, k.kelas, k.warna});
    } else {
      keluar.push_back(RencanaKotak{semua, k.kelas, k.warna});
    }
  }
  kotak.swap(keluar);
}

}  // namespace kavra
