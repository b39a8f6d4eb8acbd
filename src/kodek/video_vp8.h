#pragma once
// Video boxes: a region that changes continuously is sent as a stream of VP8 frames, one stream
// per region. The host keeps one PengodeVp8 per region, the viewer one PenguraiVp8 per stream.
//
// Payload of a video box: flags (1 byte, bit 0 set on a keyframe, other bits zero), the stream
// number (4 bytes, little-endian), then one VP8 frame. The frame's own size may be smaller than
// the box (a region sent at reduced resolution); the viewer stretches it to the box.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/citra.h"

namespace kavra {

inline constexpr std::size_t kKepalaVideo = 5;
inline constexpr std::uint8_t kBenderaKunci = 0x01;

struct IsiVideo {
  bool kunci = false;                 // a keyframe: decodes without any earlier frame
  std::uint32_t arus = 0;             // the region's stream
  std::span<const std::uint8_t> vp8;  // the frame; points into the payload
};

// Splits a payload. Fails with "video: isi pendek" when the header or the frame is missing.
Hasil<IsiVideo> bacaIsiVideo(std::span<const std::uint8_t> isi);

// Bitrate in kbit/s for a region of lebar × tinggi pixels at `fps` frames a second, from the
// level's JPEG quality (a higher quality spends more bits per pixel).
int lajuVideo(int lebar, int tinggi, int fps, int mutuJpeg);

// The host's encoder of one region: realtime, one thread, no lookahead, error resilient, CBR
// with a keyframe size cap. One task at a time.
class PengodeVp8 {
 public:
  struct Atur {
    int lebar = 0, tinggi = 0;  // coded size; odd sizes are allowed
    int kbps = 500;
    std::uint32_t arus = 1;
    // Largest keyframe, in percent of an average frame's bits.
    int kunciMaksPersen = 600;
    int cpuDipakai = 8;  // speed against quality, as libvpx takes it in realtime
  };
  // Fails with "video: pengode gagal" when libvpx refuses the settings.
  static Hasil<std::unique_ptr<PengodeVp8>> buat(const Atur& a);
  ~PengodeVp8();
  PengodeVp8(const PengodeVp8&) = delete;
  PengodeVp8& operator=(const PengodeVp8&) = delete;

  // Encodes a B G R A picture of the coded size (`jarak` bytes per row) taken at `ms`
  // milliseconds (non-decreasing) into a whole payload. `kunci` forces a keyframe; the first
  // frame is always one. `abu` sends luma only (grey). An empty payload means the encoder
  // dropped the frame.
  Hasil<std::vector<std::uint8_t>> kodekan(const std::uint8_t* bgra, std::size_t jarak,
                                           std::int64_t ms, bool kunci, bool abu = false);
  void aturLaju(int kbps);
  int lebar() const { return atur_.lebar; }
  int tinggi() const { return atur_.tinggi; }
  std::uint32_t arus() const { return atur_.arus; }

 private:
  struct Keadaan;
  explicit PengodeVp8(const Atur& a);
  Atur atur_;
  std::unique_ptr<Keadaan> k_;
  std::int64_t msTerakhir_ = -1;
  bool pertama_ = true;
};

// The viewer's decoder of one stream. One task at a time.
class PenguraiVp8 {
 public:
  PenguraiVp8();
  ~PenguraiVp8();
  PenguraiVp8(const PenguraiVp8&) = delete;
  PenguraiVp8& operator=(const PenguraiVp8&) = delete;

  // Decodes one VP8 frame into B G R A; the image points into this object until the next call.
  // A keyframe larger than lebarMaks × tinggiMaks is refused before it is decoded. Fails with
  // "video: bingkai rusak" (the frame does not decode; the stream then needs a keyframe),
  // "video: ukuran %dx%d" or "video: belum ada bingkai kunci".
  Hasil<Citra> urai(std::span<const std::uint8_t> vp8, int lebarMaks, int tinggiMaks);

 private:
  struct Keadaan;
  std::unique_ptr<Keadaan> k_;
  bool siap_ = false;  // a keyframe decoded since the last failure
  std::vector<std::uint8_t> bgra_;
};

}  // namespace kavra
