#pragma once
// Copy boxes: a rectangle of the viewer's canvas copied from another position of the same canvas,
// for scrolled text and moved windows. The host finds them by matching rows of the new picture
// against shifted rows of the picture the viewer holds; both ends apply them with one function.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/petak.h"

namespace kavra {

// One copy: canvas pixels of `tujuan` take the pixels of the same-sized rectangle at
// (sumberX, sumberY), as they were before the copy.
struct Salinan {
  Kotak tujuan;
  int sumberX = 0;
  int sumberY = 0;
  friend bool operator==(const Salinan&, const Salinan&) = default;
};

// Payload of a copy box: source x and source y, 16 bits each, little-endian.
inline constexpr std::size_t kPanjangIsiSalin = 4;
std::array<std::uint8_t, kPanjangIsiSalin> isiSalin(const Salinan& s);

// The copy a box (x, y, w, h) with payload `isi` describes. Fails with "salin: isi %d byte" when
// the payload is not 4 bytes.
Hasil<Salinan> bacaSalin(int x, int y, int w, int h, std::span<const std::uint8_t> isi);

// Applies one copy to a lebar x tinggi picture; overlapping source and target are handled. Fails
// with "salin di luar kanvas" (nothing changed) when either rectangle is empty or leaves the
// picture.
Hasil<void> terapkanSalin(std::span<std::uint8_t> piksel, int lebar, int tinggi, const Salinan& s);

// Finds copies that turn `lama` (the picture the viewer holds) into `baru` within the areas
// `daerah` (changed rectangles of the picture): a vertical shift first, then a shift in both
// directions of at most kGeserMaks pixels. Every copy is verified pixel for pixel, is at least
// one tile in area, differs from what its target already holds, and reads no tile flagged in
// `takPasti` (tiles the viewer holds lossy; may be empty). No copy reads a rectangle an earlier
// copy of the list writes, so they can be applied in list order. Reads only; any task.
std::vector<Salinan> cariSalin(std::span<const std::uint8_t> lama,
                               std::span<const std::uint8_t> baru, int lebar, int tinggi,
                               std::span<const Kotak> daerah, const PetaUbah& takPasti);

inline constexpr int kGeserMaks = 128;  // largest shift searched in both directions

// The host's step for one change: copies for the changed tiles of `peta` (one area, their
// bounding rectangle) are found, applied to `ref` (which then holds what the viewer will hold
// after them) and the tiles they completed are cleared from `peta`. Returns the copies, to be
// sent before anything else of the change.
std::vector<Salinan> siapkanSalin(
    std::span<std::uint8_t> ref, std::span<const std::uint8_t> baru, int lebar, int tinggi,
    PetaUbah& peta, const PetaUbah& takPasti);  // largest shift searched in both directions

}  // namespace kavra
