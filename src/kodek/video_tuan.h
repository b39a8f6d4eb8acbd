#pragma once
// The host's video: finds the regions that change continuously and sends each as a video box
// from its own stream (video_vp8.h), in place of the tiles it covers.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
  // Share of one processor a stream's encoding may take at the level's frame rate. Above it the
  // stream first sends every second, then every third frame, then half the size.
  double bagianCpu = 0.5;
};

// How the streams keep up: the frame rate and the size they are sent at.
struct LajuVideo {
  int fps = 0;      // frames a second sent by the slowest stream; 0 without streams
  int skala = 100;  // size in percent of the smallest stream
  friend bool operator==(const LajuVideo&, const LajuVideo&) = default;
};

// One screen service's video streams. One task at a time (the composer's caller).
class VideoTuan {
 public:
  explicit VideoTuan(AturVideo a = {});

  // For one change frame (map `peta` over a lebar × tinggi picture): notes the tiles with new
  // content (`baru`, or `peta` itself when null), then encodes every video region that has such
  // a tile into one video box appended to `kotak`, and clears from `peta` the tiles wholly inside
  // those boxes. A region whose encoder fails is left in `peta` for the ordinary boxes.
  void susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi, PetaUbah& peta,
             const TingkatMutu& tingkat, std::vector<KotakJadi>& kotak,
             const PetaUbah* baru = nullptr);
  // The next frame of every stream is a keyframe (the viewer lost one).
  void mintaKunci() { mintaKunci_ = true; }
  // Drops every region and stream (the screen went still, or the viewer starts afresh).
  void lupakan();
  const std::vector<WilayahVideo>& wilayah() const { return lacak_.wilayah(); }
  // Keyframes sent so far and their bytes, for the figures.
  std::int64_t jumlahKunci() const { return jumlahKunci_; }
  std::int64_t byteKunci() const { return byteKunci_; }
  // The pace now at level `tingkat`, and whether it differs from the one last taken.
  LajuVideo laju(const TingkatMutu& tingkat) const;
  bool ambilLajuBerubah(const TingkatMutu& tingkat);

 private:
  struct Arus {
    WilayahVideo w;
    std::unique_ptr<PengodeVp8> p;
    int bagi = 1;         // sends every bagi-th frame
    int kecil = 1;        // coded at 1/kecil of the region's size
    int hitung = 0;       // frames seen
    int diukur = 0;       // frames encoded since the pace last changed
    double msKode = 0;    // smoothed encoding time of one frame
    std::int64_t ms = 0;  // the stream's clock: frames at the pace it is sent at
  };
  Arus* arusUntuk(const WilayahVideo& w, const TingkatMutu& t);
  // Encodes the region into a payload; null when the frame was not sent.
  std::optional<std::vector<std::uint8_t>> kodekan(Arus& a, std::span<const std::uint8_t> gambar,
                                                   int lebar, const TingkatMutu& t, bool kunci);
  // After a frame took `ms` to encode: slows the stream down when it costs too much.
  void ikutiBeban(Arus& a, double ms, const TingkatMutu& t);
  bool buatPengode(Arus& a, const TingkatMutu& t);

  AturVideo atur_;
  PelacakVideo lacak_;
  std::vector<Arus> arus_;
  bool mintaKunci_ = false;
  std::int64_t jumlahKunci_ = 0;
  std::int64_t byteKunci_ = 0;
  LajuVideo lajuDilapor_;
  std::vector<std::uint8_t> kecil_;  // a region shrunk before encoding
};

}  // namespace kavra
