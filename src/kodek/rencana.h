#pragma once
// Region planning: classifies the changed tiles and plans one box per run of like tiles and a
// JPEG region around each cluster of photo tiles.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/golongkan.h"
#include "kodek/petak.h"

namespace kavra {

// A planned box: its area, its class (1 solid, 2 palette, 3 photo) and, for class 1, its colour.
struct RencanaKotak {
  Kotak r;
  int kelas = kKelasFoto;
  std::uint32_t warna = 0;
  friend bool operator==(const RencanaKotak&, const RencanaKotak&) = default;
};

inline constexpr int kBarisPita = 8;          // tile rows per band of photo regions
inline constexpr int kCelahFoto = 4;          // largest column gap inside one photo region
inline constexpr int kPaletPerKotak = 8;      // tiles in one palette run at most
inline constexpr int kTinggiPaletMaks = 128;  // merged palette box height limit
inline constexpr int kTinggiPolosMaks = 256;  // merged solid box height limit

// Plans the tiles flagged in `peta` (rows = its length / grid columns, never beyond the picture).
// Classification runs on the process-wide worker pool; the rest on the calling task. Returns the
// photo regions (band by band, left to right) followed by the exact boxes. A picture smaller than
// lebar x tinggi gives no boxes. With `rapat` a photo region covers photo tiles of the map only
// (runs of a tile row, joined downwards when their columns agree), so it paints over no tile the
// map leaves out: refinement uses it, since what it covers is never sent again.
std::vector<RencanaKotak> rencanakan(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                                     const PetaUbah& peta, bool abu, bool rapat = false);

// The classes of the tiles flagged in `peta`, one per tile of the map (kKelasTetap elsewhere),
// classified as rencanakan does.
struct GolonganPeta {
  std::vector<std::uint8_t> kelas;
  std::vector<std::uint32_t> warna;  // the colour key of class-1 tiles
};
void golongkanPeta(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                   const PetaUbah& peta, bool abu, GolonganPeta& keluar);

// As above, writing into `keluar` (its storage is reused from call to call). With `sudah` (the
// classes of a map that flags at least the tiles of `peta`, of the same picture) no tile is
// classified again.
void rencanakan(std::span<const std::uint8_t> gambar, int lebar, int tinggi, const PetaUbah& peta,
                bool abu, std::vector<RencanaKotak>& keluar, bool rapat = false,
                const GolonganPeta* sudah = nullptr);

}  // namespace kavra
