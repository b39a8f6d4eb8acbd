#pragma once
// The host's video: finds the regions that change continuously and sends each as a video box
// from its own stream (video_vp8.h), in place of the tiles it covers.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kodek/bingkai.h"
#include "kodek/kodekan.h"
#include "kodek/lacak_video.h"
#include "kodek/mutu.h"
#include "kodek/petak.h"
#include "kodek/video_vp8.h"

namespace kavra {

struct AturVideo {
  AturLacakVideo lacak;
  int kunciMaksPersen = 600;  // largest keyframe, in percent of an average frame
  int cpuDipakai = 8;
};

// One screen service's video streams. One task at a time (the composer's caller).
class VideoTuan {
 public:
  explicit VideoTuan(AturVideo a = {});

  // For one change frame (map `peta` over a lebar × tinggi picture): notes the map, then encodes
  // every video region that has a changed tile into one video box appended to `kotak`, and
  // clears from `peta` the tiles wholly inside those boxes. A region whose encoder fails is left
  // in `peta` for the ordinary boxes.
  void susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi, PetaUbah& peta,
             const TingkatMutu& tingkat, std::vector<KotakJadi>& kotak);
  // The next frame of every stream is a keyframe (the viewer lost one).
  void mintaKunci() { mintaKunci_ = true; }
  // Drops every region and stream (the screen went still, or the viewer starts afresh).
  void lupakan();
  const std::vector<WilayahVideo>& wilayah() const { return lacak_.wilayah(); }
  // Keyframes sent so far and their bytes, for the figures.
  std::int64_t jumlahKunci() const { return jumlahKunci_; }
  std::int64_t byteKunci() const { return byteKunci_; }

 private:
  struct Arus {
    WilayahVideo w;
    std::unique_ptr<PengodeVp8> p;
  };
  Arus* arusUntuk(const WilayahVideo& w, const TingkatMutu& t);

  AturVideo atur_;
  PelacakVideo lacak_;
  std::vector<Arus> arus_;
  bool mintaKunci_ = false;
  std::chrono::steady_clock::time_point awal_ = std::chrono::steady_clock::now();
  std::int64_t jumlahKunci_ = 0;
  std::int64_t byteKunci_ = 0;
};

}  // namespace kavra
