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

// Exact division of sums below 2^22 by counts up to 10^4 through cached reciprocals: with
// m = 2^40 / n + 1, (s * m) >> 40 equals s / n because the error s / 2^40 stays below 1 / n.
// A box uses few distinct counts, so a small cache avoids nearly every division.
class Pembagi {
 public:
  std::uint64_t kebalikan(std::uint32_t n) {
    for (int i = 0; i < 4; ++i) {
      if (n_[i] == n) return m_[i];
    }
    giliran_ = (giliran_ + 1) & 3;
    n_[giliran_] = n;
    m_[giliran_] = (std::uint64_t{1} << 40) / n + 1;
    return m_[giliran_];
  }
  static std::uint8_t bagi(std::uint32_t s, std::uint64_t m) {
    return static_cast<std::uint8_t>((s * m) >> 40);
  }

 private:
  std::uint32_t n_[4] = {0, 0, 0, 0};
  std::uint64_t m_[4] = {0, 0, 0, 0};
  int giliran_ = 0;
};

}  // namespace

void ambilGambar(std::span<const std::uint8_t> gambar, int lebar, Kotak r, int skala, bool abu,
                 GambarKecil& keluar) {
  skala = std::max(skala, 1);
  const int w = ukuranSkala(r.lebar(), skala);
  const int h = ukuranSkala(r.tinggi(), skala);
  const int saluran = abu ? 1 : 4;
  keluar.lebar = w;
  keluar.tinggi = h;
  keluar.abu = abu;
  keluar.piksel.resize(static_cast<std::size_t>(w) * h * saluran);

  thread_local std::vector<Rentang> kolom, baris;
  // B, G, R sums per input column over the current output row's input rows. Each output pixel
  // covers at most about 100 / skala rows and columns, so 32 bits hold every sum.
  thread_local std::vector<std::uint32_t> jumlah;
  bagiRentang(0, r.lebar(), w, kolom);
  bagiRentang(r.atas, r.tinggi(), h, baris);
  jumlah.resize(static_cast<std::size_t>(r.lebar()) * 3);
  const std::size_t pitch = static_cast<std::size_t>(lebar) * 4;
  const int W = r.lebar();

  std::uint8_t* o = keluar.piksel.data();
  Pembagi pembagi;
  for (const Rentang& rb : baris) {
    std::uint32_t* j = jumlah.data();
    std::fill(jumlah.begin(), jumlah.end(), 0u);
    for (int y = rb.awal; y < rb.akhir; ++y) {
      const std::uint8_t* p = gambar.data() + y * pitch + static_cast<std::size_t>(r.kiri) * 4;
      for (int x = 0; x < W; ++x) {
        j[3 * x] += p[4 * x];
        j[3 * x + 1] += p[4 * x + 1];
        j[3 * x + 2] += p[4 * x + 2];
      }
    }
    const std::uint32_t tinggiRentang = static_cast<std::uint32_t>(rb.akhir - rb.awal);
    for (const Rentang& rk : kolom) {
      std::uint32_t sb = 0, sg = 0, sr = 0;
      for (int x = rk.awal; x < rk.akhir; ++x) {
        sb += j[3 * x];
        sg += j[3 * x + 1];
        sr += j[3 * x + 2];
      }
      // A sum is at most 255 x n, and n (rows x columns covered) at most about 10^4.
      std::uint64_t m =
          pembagi.kebalikan(tinggiRentang * static_cast<std::uint32_t>(rk.akhir - rk.awal));
      if (abu) {
        // floor(floor(x / 1000) / n) == floor(x / (1000 n))
        *o++ = Pembagi::bagi((299 * sr + 587 * sg + 114 * sb) / 1000, m);
      } else {
        o[0] = Pembagi::bagi(sr, m);
        o[1] = Pembagi::bagi(sg, m);
        o[2] = Pembagi::bagi(sb, m);
        o[3] = 255;
        o += 4;
      }
    }
  }
}

}  // namespace kavra
