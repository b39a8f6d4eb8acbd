#pragma once
// How the finished boxes of one picture change are ordered into one or two frame messages: JPEG
// boxes first, nearest the pointer first, and changes above 48 KiB split so the pointer's
// neighbourhood arrives in a smaller first message. Also the coarse map of a frame.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/kodekan.h"
#include "kodek/petak.h"

namespace kavra {

inline constexpr std::size_t kBatasBelah = 0xC000;  // wire bytes above which a change is split
inline constexpr int kJarakKursor = 400;            // farthest box distance of the first message
inline constexpr int kPersenPertama = 70;           // payload share of the first message

// |centre x − x| + |centre y − y| of a rectangle, centres in integer arithmetic.
int jarakKotak(const Kotak& r, int x, int y);

// Bytes a box takes on the wire: its payload and its 13-byte record.
std::size_t ukuranKawat(const KotakJadi& k);

// The result of bagiPesan as indexes into the box list, with the scratch it reuses.
struct UrutanPesan {
  std::vector<std::uint32_t> pertama;  // the only message when `kedua` is empty
  std::vector<std::uint32_t> kedua;
  std::vector<int> jarak;              // scratch: each box's distance
  std::vector<std::uint32_t> urut;     // scratch
  std::vector<std::uint32_t> salinan;  // scratch
  std::vector<std::uint64_t> kerja;    // scratch
};

// Orders `kotak` (in planned order) into one or two messages for the pointer at (x, y). Reuses
// the vectors of `out`, so a caller that keeps it allocates nothing once they have grown.
void bagiPesan(std::span<const KotakJadi> kotak, int x, int y, UrutanPesan& out);

// Flags in `peta` (a coarse map over a picture `lebar` wide) every tile that rectangle r touches;
// tiles past the map's end are ignored.
void tandaiPetak(const Kotak& r, int lebar, std::span<std::uint8_t> peta);

}  // namespace kavra
