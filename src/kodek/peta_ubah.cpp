/*
 * Builds a per-tile change map of two RGBA pictures (four bytes per pixel, rows packed), one byte
 * per tile in row-major order, set to 1 when any pixel of the tile differs. petaUbah compares
 * every tile band by band. petaUbahDalam compares only the tiles under the given rectangles.
 * salinPetak copies the marked tiles from one picture into another.
 */
#include "kodek/peta_ubah.h"

#include <algorithm>
#include <cstring>

namespace kavra {

namespace {

// Compares one picture row for the tiles of its band that are not marked yet and marks those
// whose span differs. Each run of adjacent unmarked tiles is compared with one memcmp first,
// so equal rows cost about one memcmp of the row. Returns false when every tile is marked.
bool bandingkanBaris(const std::uint8_t* a, const std::uint8_t* b, std::size_t baris,
                     std::uint8_t* bendera, int kolom) {
  // Bytes of one tile's span within a row.
  constexpr std::size_t kPetak = kLebarPetak * 4;
  bool adaTerbuka = false;
  for (int c = 0; c < kolom;) {
    if (bendera[c]) {
      ++c;
      continue;
    }
    int akhir = c + 1;
    while (akhir < kolom && !bendera[akhir]) ++akhir;
    std::size_t x0 = static_cast<std::size_t>(c) * kPetak;
    // The last tile may be partial: with 64-pixel tiles, a 300-pixel row is 1200 bytes, so the
    // fifth tile ends at byte 1200, not 1280.
    std::size_t x1 = std::min(baris, static_cast<std::size_t>(akhir) * kPetak);
    if (std::memcmp(a + x0, b + x0, x1 - x0) != 0) {
      for (int t = c; t < akhir; ++t) {
        std::size_t p = static_cast<std::size_t>(t) * kPetak;
        std::size_t n = std::min(kPetak, baris - p);
        if (std::memcmp(a + p, b + p, n) != 0) {
          bendera[t] = 1;
        } else {
          // An equal tile stays open, so later rows of the band must still be compared.
          adaTerbuka = true;
        }
      }
    } else {
      adaTerbuka = true;
    }
    c = akhir;
  }
  return adaTerbuka;
}

}  // namespace

void petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
              int lebar, int tinggi, PetaUbah& peta) {
  GridPetak g = gridPetak(lebar, tinggi);
  // When ukuranCocok rejects sekarang, the map is left empty rather than sized to the grid.
  if (!ukuranCocok(sekarang, lebar, tinggi)) {
    peta.clear();
    return;
  }
  peta.assign(static_cast<std::size_t>(g.jumlah()), 0);
  // Pictures of different sizes cannot be compared, so every tile counts as changed.
  if (sebelum.size() != sekarang.size()) {
    peta.assign(peta.size(), 1);
    return;
  }
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  for (int r = 0; r < g.baris; ++r) {
    int y0 = r * kTinggiPetak;
    int y1 = std::min(tinggi, y0 + kTinggiPetak);
    std::uint8_t* bendera = peta.data() + static_cast<std::size_t>(r) * g.kolom;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* a = sebelum.data() + y * baris;
      const std::uint8_t* b = sekarang.data() + y * baris;
      // Marks persist across the band's rows, so each tile is compared only until its first
      // differing row.
      if (!bandingkanBaris(a, b, baris, bendera, g.kolom)) break;  // every tile already marked
    }
  }
}

void petaUbahDalam(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
                   int lebar, int tinggi, std::span<const Kotak> ubah, PetaUbah& peta) {
  // Mismatched sizes take petaUbah's path, which yields an empty or an all-changed map.
  if (!ukuranCocok(sekarang, lebar, tinggi) || sebelum.size() != sekarang.size()) {
    petaUbah(sebelum, sekarang, lebar, tinggi, peta);
    return;
  }
  const GridPetak g = gridPetak(lebar, tinggi);
  peta.assign(static_cast<std::size_t>(g.jumlah()), 0);
  // Tiles to look at: 2 = to compare, then 1 = changed or 0 = equal.
  for (const Kotak& k : ubah) {
    const int x0 = std::max(k.kiri, 0), y0 = std::max(k.atas, 0);
    const int x1 = std::min(k.kanan, lebar), y1 = std::min(k.bawah, tinggi);
    // Rectangles are clipped to the picture, and one left empty or wholly outside marks nothing.
    if (x1 <= x0 || y1 <= y0) continue;
    // Ranges run inclusively to the tile holding the last pixel, y1 - 1, so a rectangle ending on
    // a tile boundary does not mark the next tile.
    for (int r = y0 / kTinggiPetak; r <= (y1 - 1) / kTinggiPetak; ++r) {
      for (int c = x0 / kLebarPetak; c <= (x1 - 1) / kLebarPetak; ++c) {
        peta[static_cast<std::size_t>(r) * g.kolom + c] = 2;
      }
    }
  }
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  for (int i = 0; i < g.jumlah(); ++i) {
    if (peta[static_cast<std::size_t>(i)] != 2) continue;
    const Kotak t = kotakKe(i, g.kolom, lebar, tinggi);
    const std::size_t n = static_cast<std::size_t>(t.lebar()) * 4;
    std::uint8_t beda = 0;
    for (int y = t.atas; y < t.bawah && !beda; ++y) {
      const std::size_t o = y * baris + static_cast<std::size_t>(t.kiri) * 4;
      beda = std::memcmp(sebelum.data() + o, sekarang.data() + o, n) != 0;
    }
    // Tiles under no rectangle stay 0 even when their pixels differ.
    peta[static_cast<std::size_t>(i)] = beda;
  }
}

void salinPetak(std::span<const std::uint8_t> dari, std::span<std::uint8_t> ke, int lebar,
                int tinggi, const PetaUbah& peta) {
  const GridPetak g = gridPetak(lebar, tinggi);
  // A mismatched picture size, a shorter destination or a map of another length copies nothing.
  if (!ukuranCocok(dari, lebar, tinggi) || ke.size() < dari.size() ||
      peta.size() != static_cast<std::size_t>(g.jumlah())) {
    return;
  }
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  for (int i = 0; i < g.jumlah(); ++i) {
    if (!peta[static_cast<std::size_t>(i)]) continue;
    const Kotak t = kotakKe(i, g.kolom, lebar, tinggi);
    for (int y = t.atas; y < t.bawah; ++y) {
      const std::size_t o = y * baris + static_cast<std::size_t>(t.kiri) * 4;
      std::memcpy(ke.data() + o, dari.data() + o, static_cast<std::size_t>(t.lebar()) * 4);
    }
  }
}

PetaUbah petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
                  int lebar, int tinggi) {
  PetaUbah peta;
  petaUbah(sebelum, sekarang, lebar, tinggi, peta);
  return peta;
}

}  // namespace kavra
