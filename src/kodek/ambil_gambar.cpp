#include "kodek/ambil_gambar.h"

#include <algorithm>

namespace kavra {

namespace {

struct Rentang {
  int awal;
  int akhir;
};

// Input ranges of each of n output positions over `panjang` inputs starting at `awal`.
void bagiRentang(int awal, int panjang, int n, std::vector<Rentang>& keluar) {
  keluar.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    int a = awal + static_cast<int>(static_cast<std::int64_t>(i) * panjang / n);
    int b = awal + static_cast<int>(static_cast<std::int64_t>(i + 1) * panjang / n);
    if (b <= a) b = a + 1;
    keluar[static_cast<std::size_t>(i)] = {a, b};
  }
}

}  // namespace

void ambilGambar(std::span<const std::uint8_t> gambar, int lebar, Kotak r, int skala, bool abu,
                 GambarKecil& keluar) {
  const int w = ukuranSkala(r.lebar(), skala);
  const int h = ukuranSkala(r.tinggi(), skala);
  const int saluran = abu ? 1 : 4;
  keluar.lebar = w;
  keluar.tinggi = h;
  keluar.abu = abu;
  keluar.piksel.resize(static_cast<std::size_t>(w) * h * saluran);

  thread_local std::vector<Rentang> kolom, baris;
  thread_local std::vector<std::uint64_t> jumlah;  // B, G, R sums per output column
  bagiRentang(r.kiri, r.lebar(), w, kolom);
  bagiRentang(r.atas, r.tinggi(), h, baris);
  jumlah.resize(static_cast<std::size_t>(w) * 3);
  const std::size_t pitch = static_cast<std::size_t>(lebar) * 4;

  std::uint8_t* o = keluar.piksel.data();
  for (const Rentang& rb : baris) {
    std::fill(jumlah.begin(), jumlah.end(), 0);
    for (int y = rb.awal; y < rb.akhir; ++y) {
      const std::uint8_t* p = gambar.data() + y * pitch;
      std::uint64_t* s = jumlah.data();
      for (const Rentang& rk : kolom) {
        for (int x = rk.awal; x < rk.akhir; ++x) {
          const std::uint8_t* q = p + static_cast<std::size_t>(x) * 4;
          s[0] += q[0];
          s[1] += q[1];
          s[2] += q[2];
        }
        s += 3;
      }
    }
    const std::uint64_t tinggiRentang = static_cast<std::uint64_t>(rb.akhir - rb.awal);
    const std::uint64_t* s = jumlah.data();
    for (const Rentang& rk : kolom) {
      std::uint64_t n = tinggiRentang * static_cast<std::uint64_t>(rk.akhir - rk.awal);
      if (abu) {
        *o++ = static_cast<std::uint8_t>((299 * s[2] + 587 * s[1] + 114 * s[0]) / (1000 * n));
      } else {
        o[0] = static_cast<std::uint8_t>(s[2] / n);
        o[1] = static_cast<std::uint8_t>(s[1] / n);
        o[2] = static_cast<std::uint8_t>(s[0] / n);
        o[3] = 255;
        o += 4;
      }
      s += 3;
    }
  }
}

}  // namespace kavra
