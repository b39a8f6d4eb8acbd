#pragma once
// Finding the video on the screen: tiles that changed in most of the last change frames form
// video regions, each the bounding box of a group of such tiles. A region keeps its box while
// its tiles stay inside it, since a new box means a new stream that starts with a keyframe.
#include <cstdint>
#include <vector>

#include "kodek/petak.h"

namespace kavra {

struct AturLacakVideo {
  int jendela = 10;  // change frames remembered per tile (at most 32)
  int ambang = 7;    // a tile is video when it changed in at least this many of them
  int petakMin = 6;  // smallest group of video tiles that makes a region
};

struct WilayahVideo {
  Kotak r;             // on the picture; even-sized unless the picture's edge forbids it
  std::uint32_t arus;  // new for every new box, never 0
  friend bool operator==(const WilayahVideo&, const WilayahVideo&) = default;
};

// One screen service's tracker. One task at a time.
class PelacakVideo {
 public:
  explicit PelacakVideo(AturLacakVideo a = {});

  // Notes the change map of one change frame over a lebar × tinggi picture (a map of another
  // length is taken as a new picture) and returns the regions now, largest first. A picture of
  // another size starts afresh.
  const std::vector<WilayahVideo>& langkah(const PetaUbah& peta, int lebar, int tinggi);
  const std::vector<WilayahVideo>& wilayah() const { return wilayah_; }
  // Forgets every tile's history and every region (the screen went still, or a new picture).
  void lupakan();

 private:
  // Bounding boxes, in tiles, of the groups of video tiles large enough; overlapping boxes
  // merged.
  std::vector<Kotak> kelompok() const;
  Kotak kePiksel(const Kotak& petak) const;

  AturLacakVideo atur_;
  int lebar_ = 0, tinggi_ = 0;
  GridPetak grid_;
  std::vector<std::uint32_t> riwayat_;  // per tile: bit 0 the latest change frame
  std::vector<WilayahVideo> wilayah_;
  std::uint32_t arusBerikut_ = 1;
};

}  // namespace kavra
