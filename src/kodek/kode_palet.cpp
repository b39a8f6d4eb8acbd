/*
 * Turns a box of a 4-byte-per-pixel picture into a palette of at most a given number of colours
 * plus one index byte per pixel. hitungWarna records each pixel's slot in a borrowed colour table.
 * susunPalet ranks the slots by count and assigns palette indices, mapping any surplus slot to its
 * nearest kept colour. isiIndeks then turns the slot list into indices. bangunPalet runs these
 * three in that order; kodePalet wraps the result in a PNG, while paletMentah hands it back
 * unwrapped.
 */
#include "kodek/kode_palet.h"

#include <algorithm>
#include <array>

#include "kodek/penulis_png.h"
#include "kodek/tabel_warna.h"

namespace kavra {

namespace {

// Squared colour difference with weights 3 for red, 4 for green and 2 for blue, computed in 64
// bits. Example: 0x000080 against 0x240080 differs only in red, by 36, giving 3 * 1296 = 3888.
std::int64_t jarak(std::uint32_t a, std::uint32_t b) {
  std::int64_t dr = static_cast<std::int64_t>(a >> 16) - static_cast<std::int64_t>(b >> 16);
  std::int64_t dg =
      static_cast<std::int64_t>((a >> 8) & 0xFF) - static_cast<std::int64_t>((b >> 8) & 0xFF);
  std::int64_t db = static_cast<std::int64_t>(a & 0xFF) - static_cast<std::int64_t>(b & 0xFF);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Counts every pixel's key and notes each pixel's slot in `slot`; false at the 257th distinct
// colour.
bool hitungWarna(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu, TabelWarna& t,
                 std::uint16_t* slot) {
  const std::size_t pitch = static_cast<std::size_t>(lebar) * 4;
  std::uint32_t mentahLalu = 0;
  int slotLalu = -1;
  for (int y = r.atas; y < r.bawah; ++y) {
    const std::uint8_t* p = gambar.data() + y * pitch + static_cast<std::size_t>(r.kiri) * 4;
    for (int x = r.kiri; x < r.kanan; ++x, p += 4) {
      std::uint32_t mentah = bgrMentah(p);
      // The table is consulted only when the raw colour changes, including across row ends. Each
      // further pixel of a run of identical pixels just adds to the previous slot's count.
      if (slotLalu < 0 || mentah != mentahLalu) {
        if (!t.tambah(bacaWarna(p, abu), kBatasWarnaPalet, &slotLalu)) return false;
        mentahLalu = mentah;
      } else {
        ++t.jumlah[static_cast<std::size_t>(slotLalu)];
      }
      *slot++ = static_cast<std::uint16_t>(slotLalu);
    }
  }
  return true;
}

// Orders the colours by count, fills the palette and gives every slot its index; returns the
// palette size.
int susunPalet(TabelWarna& t, int batas, std::array<std::uint8_t, 768>& palet) {
  std::array<std::uint16_t, kBatasWarnaPalet> urut;
  const int jumlah = static_cast<int>(t.daftar.size());
  std::copy(t.daftar.begin(), t.daftar.end(), urut.begin());
  // Most frequent first; equal counts fall back to key order, so ties always sort the same way.
  std::sort(urut.begin(), urut.begin() + jumlah, [&t](std::uint16_t a, std::uint16_t b) {
    if (t.jumlah[a] != t.jumlah[b]) return t.jumlah[a] > t.jumlah[b];
    return t.kunci[a] < t.kunci[b];
  });
  const int n = std::min(batas, jumlah);
  for (int i = 0; i < n; ++i) {
    std::uint32_t k = t.kunci[urut[static_cast<std::size_t>(i)]];
    palet[3 * i] = static_cast<std::uint8_t>(k >> 16);
    palet[3 * i + 1] = static_cast<std::uint8_t>(k >> 8);
    palet[3 * i + 2] = static_cast<std::uint8_t>(k);
    t.indeks[urut[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(i);
  }
  // Slots past the limit take the nearest kept entry. The strict comparison keeps the earlier,
  // more frequent entry when distances tie.
  for (int j = n; j < jumlah; ++j) {
    std::uint16_t s = urut[static_cast<std::size_t>(j)];
    int terbaik = 0;
    std::int64_t jTerbaik = -1;
    for (int i = 0; i < n; ++i) {
      std::int64_t d = jarak(t.kunci[s], t.kunci[urut[static_cast<std::size_t>(i)]]);
      if (jTerbaik < 0 || d < jTerbaik) {
        jTerbaik = d;
        terbaik = i;
      }
    }
    t.indeks[s] = static_cast<std::uint8_t>(terbaik);
  }
  return n;
}

void isiIndeks(const std::uint16_t* slot, std::size_t n, const TabelWarna& t, std::uint8_t* o) {
  for (std::size_t i = 0; i < n; ++i) o[i] = t.indeks[slot[i]];
}

}  // namespace

namespace {

// Counts the colours of r, builds the palette and writes one index per pixel to `indeks` (room
// for the box's area). Returns whether colours were merged.
Hasil<bool> bangunPalet(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                        int batas, std::array<std::uint8_t, 768>& palet, int& jumlah,
                        std::uint8_t* indeks) {
  if (r.kosong()) return gagal("palet: kotak kosong");
  // A limit of 0 or below becomes 1, and anything above 256 becomes 256.
  batas = std::clamp(batas, 1, kBatasWarnaPalet);
  PinjamanTabel t = pinjamTabelWarna();
  t->kosongkan();
  const std::size_t luas =
      static_cast<std::size_t>(r.lebar()) * static_cast<std::size_t>(r.tinggi());
  thread_local std::vector<std::uint16_t> slot;  // each pixel's slot, reused per thread
  // The vector only grows, so a later smaller box reuses it.
  if (slot.size() < luas) slot.resize(luas);
  std::uint16_t* slot16 = slot.data();
  if (!hitungWarna(gambar, lebar, r, abu, *t, slot16)) return gagal("palet: warna terlalu banyak");
  jumlah = susunPalet(*t, batas, palet);
  isiIndeks(slot16, luas, *t, indeks);
  // True when the box had more distinct colours than the limit, that is, when some colours were
  // merged.
  return static_cast<int>(t->daftar.size()) > batas;
}

}  // namespace

Hasil<HasilPalet> kodePalet(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                            int batas) {
  if (r.kosong()) return gagal("palet: kotak kosong");
  std::array<std::uint8_t, 768> palet{};
  int n = 0;
  PenyanggaPNG indeks;
  // One index byte per pixel of the box, which bangunPalet fills row by row.
  indeks->resize(static_cast<std::size_t>(r.lebar()) * static_cast<std::size_t>(r.tinggi()));
  auto kira = bangunPalet(gambar, lebar, r, abu, batas, palet, n, indeks->data());
  if (!kira) return gagal(kira.error());
  auto png = penulisPNG().tulis(indeks->data(), r.lebar(), r.tinggi(), palet.data(), n);
  if (!png) return gagal(png.error());
  // n is the palette size; an approximated palette means more colours than it holds.
  return HasilPalet{std::move(*png), *kira, *kira ? kBatasWarnaPalet : n};
}

Hasil<void> paletMentah(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                        int batas, PaletMentah& keluar) {
  if (r.kosong()) return gagal("palet: kotak kosong");
  keluar.indeks.resize(static_cast<std::size_t>(r.lebar()) * static_cast<std::size_t>(r.tinggi()));
  auto kira =
      bangunPalet(gambar, lebar, r, abu, batas, keluar.palet, keluar.jumlah, keluar.indeks.data());
  if (!kira) return gagal(kira.error());
  keluar.kira = *kira;
  return {};
}

}  // namespace kavra
