/*
 * Encodes and decodes the payload of a video box: one flag byte, the stream number as four
 * little-endian bytes, then one VP8 frame. PengodeVp8 converts each BGRA picture into an I420
 * buffer that buat allocates once. It encodes in one pass at a constant bit rate with no lag and
 * wraps the frame in that header. PenguraiVp8 refuses delta frames until a keyframe has decoded
 * cleanly, and converts each decoded frame back to BGRA in a buffer it reuses. lajuVideo picks the
 * bit rate for a region.
 */
#include "kodek/video_vp8.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cstring>

#include "dasar/format.h"

namespace kavra {

Hasil<IsiVideo> bacaIsiVideo(std::span<const std::uint8_t> isi) {
  // Needs at least one byte past the header, so a payload without a VP8 frame is refused here.
  if (isi.size() <= kKepalaVideo) return gagal("video: isi pendek");
  IsiVideo v;
  v.kunci = (isi[0] & kBenderaKunci) != 0;
  // Little-endian, the same order kodekan writes it in.
  v.arus = static_cast<std::uint32_t>(isi[1]) | static_cast<std::uint32_t>(isi[2]) << 8 |
           static_cast<std::uint32_t>(isi[3]) << 16 | static_cast<std::uint32_t>(isi[4]) << 24;
  v.vp8 = isi.subspan(kKepalaVideo);
  return v;
}

int lajuVideo(int lebar, int tinggi, int fps, int mutuJpeg) {
  // About 0.1 bit per pixel at JPEG quality 45, in proportion to the quality.
  const double bitPiksel = std::clamp(mutuJpeg, 10, 100) / 450.0;
  // Small regions need more per pixel: a frame gets at least 8000 bits.
  const double bitBingkai = std::max(1.0 * lebar * tinggi * bitPiksel, 8000.0);
  // For example, 320 × 180 at quality 45 and 30 fps: 0.1 bit × 57600 pixels = 5760 bits, raised to
  // 8000, then × 30 / 1000 = 240 kbps. 1920 × 1080 at quality 90 gives 0.2 × 2073600 × 30 / 1000 ≈
  // 12441 kbps, which is under the 20000 cap.
  const double kbps = bitBingkai * std::max(fps, 1) / 1000.0;
  return static_cast<int>(std::min(kbps, 20000.0));
}

// The flags record which libvpx resources exist, so the destructor frees only those. When buat
// returns early, dropping p releases whatever had been set up so far.
struct PengodeVp8::Keadaan {
  vpx_codec_ctx_t ctx{};
  vpx_codec_enc_cfg_t cfg{};
  vpx_image_t gambar{};
  bool ctxAda = false;
  bool gambarAda = false;
  ~Keadaan() {
    if (gambarAda) vpx_img_free(&gambar);
    if (ctxAda) vpx_codec_destroy(&ctx);
  }
};

PengodeVp8::PengodeVp8(const Atur& a) : atur_(a), k_(std::make_unique<Keadaan>()) {}
PengodeVp8::~PengodeVp8() = default;

Hasil<std::unique_ptr<PengodeVp8>> PengodeVp8::buat(const Atur& a) {
  // Keeps the encoder size within 2 to 16384 on each side before any libvpx call.
  if (a.lebar < 2 || a.tinggi < 2 || a.lebar > 16384 || a.tinggi > 16384) {
    return gagal(susunTeks("video: ukuran %dx%d", a.lebar, a.tinggi));
  }
  std::unique_ptr<PengodeVp8> p(new PengodeVp8(a));
  Keadaan& k = *p->k_;
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &k.cfg, 0) != VPX_CODEC_OK) {
    return gagal("video: pengode gagal");
  }
  k.cfg.g_w = static_cast<unsigned>(a.lebar);
  k.cfg.g_h = static_cast<unsigned>(a.tinggi);
  // One thread and no lag, so the encoder does not hold frames back to look ahead.
  k.cfg.g_threads = 1;
  k.cfg.g_lag_in_frames = 0;
  k.cfg.g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;
  k.cfg.g_pass = VPX_RC_ONE_PASS;
  k.cfg.g_timebase = {1, 1000};
  k.cfg.rc_end_usage = VPX_CBR;
  k.cfg.rc_target_bitrate = static_cast<unsigned>(std::max(a.kbps, 1));
  k.cfg.rc_dropframe_thresh = 0;  // every frame is returned: the caller has nothing else to send
  k.cfg.rc_min_quantizer = 4;
  k.cfg.rc_max_quantizer = 56;
  k.cfg.rc_undershoot_pct = 50;
  k.cfg.rc_overshoot_pct = 50;
  k.cfg.rc_buf_initial_sz = 500;
  k.cfg.rc_buf_optimal_sz = 600;
  k.cfg.rc_buf_sz = 1000;
  k.cfg.kf_mode = VPX_KF_DISABLED;  // keyframes only on a new stream or when asked for
  if (vpx_codec_enc_init(&k.ctx, vpx_codec_vp8_cx(), &k.cfg, 0) != VPX_CODEC_OK) {
    return gagal("video: pengode gagal");
  }
  k.ctxAda = true;
  if (vpx_codec_control(&k.ctx, VP8E_SET_CPUUSED, a.cpuDipakai) != VPX_CODEC_OK ||
      vpx_codec_control(&k.ctx, VP8E_SET_MAX_INTRA_BITRATE_PCT,
                        static_cast<unsigned>(std::max(a.kunciMaksPersen, 0))) != VPX_CODEC_OK ||
      vpx_codec_control(&k.ctx, VP8E_SET_NOISE_SENSITIVITY, 0) != VPX_CODEC_OK) {
    return gagal("video: pengode gagal");
  }
  // The I420 buffer is allocated once here and refilled on every frame.
  if (vpx_img_alloc(&k.gambar, VPX_IMG_FMT_I420, k.cfg.g_w, k.cfg.g_h, 16) == nullptr) {
    return gagal("video: pengode gagal");
  }
  k.gambarAda = true;
  return p;
}

void PengodeVp8::aturLaju(int kbps) {
  kbps = std::max(kbps, 1);
  if (kbps == atur_.kbps) return;
  atur_.kbps = kbps;
  k_->cfg.rc_target_bitrate = static_cast<unsigned>(kbps);
  // A refused change keeps the old rate; the stream goes on.
  (void)vpx_codec_enc_config_set(&k_->ctx, &k_->cfg);
}

Hasil<std::vector<std::uint8_t>> PengodeVp8::kodekan(const std::uint8_t* bgra, std::size_t jarak,
                                                     std::int64_t ms, bool kunci, bool abu) {
  vpx_image_t& g = k_->gambar;
  if (libyuv::ARGBToI420(bgra, static_cast<int>(jarak), g.planes[VPX_PLANE_Y],
                         g.stride[VPX_PLANE_Y], g.planes[VPX_PLANE_U], g.stride[VPX_PLANE_U],
                         g.planes[VPX_PLANE_V], g.stride[VPX_PLANE_V], atur_.lebar,
                         atur_.tinggi) != 0) {
    return gagal("video: konversi gagal");
  }
  // Grey mode sets both chroma planes to 128, which leaves only luma. The planes have (tinggi + 1)
  // / 2 rows, for example 91 for a height of 181.
  if (abu) {
    const int ch = (atur_.tinggi + 1) / 2;
    for (int p : {VPX_PLANE_U, VPX_PLANE_V}) {
      std::memset(g.planes[p], 128, static_cast<std::size_t>(g.stride[p]) * ch);
    }
  }
  // Timestamps must rise, so a repeated or earlier ms is moved to one past the last. For example,
  // last 100 and ms 100 give 101 with a duration of 1.
  ms = std::max(ms, msTerakhir_ + 1);
  // While msTerakhir_ is negative there is no earlier frame to measure from, so the duration is
  // taken as 33 ms.
  const auto lama = static_cast<unsigned long>(msTerakhir_ < 0 ? 33 : ms - msTerakhir_);
  msTerakhir_ = ms;
  // pertama_ keeps forcing a keyframe until a frame packet has come out.
  const vpx_enc_frame_flags_t bendera = (kunci || pertama_) ? VPX_EFLAG_FORCE_KF : 0;
  if (vpx_codec_encode(&k_->ctx, &g, ms, lama, bendera, VPX_DL_REALTIME) != VPX_CODEC_OK) {
    return gagal("video: pengode gagal");
  }
  std::vector<std::uint8_t> isi;
  vpx_codec_iter_t it = nullptr;
  // Only frame packets count. Each one replaces what was built before it, and with none the result
  // is an empty vector.
  while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&k_->ctx, &it)) {
    if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
    const bool kunciIni = (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
    const auto* d = static_cast<const std::uint8_t*>(pkt->data.frame.buf);
    isi.clear();
    isi.reserve(kKepalaVideo + pkt->data.frame.sz);
    isi.push_back(kunciIni ? kBenderaKunci : 0);
    for (int s = 0; s < 32; s += 8) isi.push_back(static_cast<std::uint8_t>(atur_.arus >> s));
    isi.insert(isi.end(), d, d + pkt->data.frame.sz);
    pertama_ = false;
  }
  return isi;
}

struct PenguraiVp8::Keadaan {
  vpx_codec_ctx_t ctx{};
  bool ctxAda = false;
  ~Keadaan() {
    if (ctxAda) vpx_codec_destroy(&ctx);
  }
};

PenguraiVp8::PenguraiVp8() : k_(std::make_unique<Keadaan>()) {}
PenguraiVp8::~PenguraiVp8() = default;

Hasil<Citra> PenguraiVp8::urai(std::span<const std::uint8_t> vp8, int lebarMaks, int tinggiMaks) {
  // The size is handed to libvpx as unsigned, so anything larger is refused.
  if (vp8.empty() || vp8.size() > 0x7FFFFFFF) return gagal("video: bingkai rusak");
  vpx_codec_stream_info_t info{};
  info.sz = sizeof(info);
  // A frame whose stream header cannot be read is treated as a delta frame.
  const bool kunci =
      vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), vp8.data(), static_cast<unsigned>(vp8.size()),
                                 &info) == VPX_CODEC_OK &&
      info.is_kf != 0;
  if (kunci) {
    const int w = static_cast<int>(info.w), h = static_cast<int>(info.h);
    // A keyframe's size is checked from its header before decoding. Refusing it also clears siap_,
    // so the delta frames that follow are refused until the next good keyframe.
    if (w < 1 || h < 1 || w > lebarMaks || h > tinggiMaks) {
      siap_ = false;
      return gagal(susunTeks("video: ukuran %dx%d", w, h));
    }
  } else if (!siap_) {
    return gagal("video: belum ada bingkai kunci");
  }
  // The decoder is created on the first frame that gets this far and is kept for later frames.
  if (!k_->ctxAda) {
    vpx_codec_dec_cfg_t cfg{};
    cfg.threads = 1;
    if (vpx_codec_dec_init(&k_->ctx, vpx_codec_vp8_dx(), &cfg, 0) != VPX_CODEC_OK) {
      return gagal("video: pengurai gagal");
    }
    k_->ctxAda = true;
  }
  if (vpx_codec_decode(&k_->ctx, vp8.data(), static_cast<unsigned>(vp8.size()), nullptr, 0) !=
      VPX_CODEC_OK) {
    // Any decode failure clears siap_, and later delta frames are then refused until a keyframe
    // decodes.
    siap_ = false;
    return gagal("video: bingkai rusak");
  }
  vpx_codec_iter_t it = nullptr;
  const vpx_image_t* g = vpx_codec_get_frame(&k_->ctx, &it);
  if (g == nullptr || g->fmt != VPX_IMG_FMT_I420) {
    siap_ = false;
    return gagal("video: bingkai rusak");
  }
  const int w = static_cast<int>(g->d_w), h = static_cast<int>(g->d_h);
  // Checked again on the decoded size, because that is what bgra_ is sized from.
  if (w < 1 || h < 1 || w > lebarMaks || h > tinggiMaks) {
    siap_ = false;
    return gagal(susunTeks("video: ukuran %dx%d", w, h));
  }
  siap_ = true;
  // bgra_ is resized to the exact frame each call. The returned Citra points into it until the
  // next call.
  bgra_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  libyuv::I420ToARGB(g->planes[VPX_PLANE_Y], g->stride[VPX_PLANE_Y], g->planes[VPX_PLANE_U],
                     g->stride[VPX_PLANE_U], g->planes[VPX_PLANE_V], g->stride[VPX_PLANE_V],
                     bgra_.data(), w * 4, w, h);
  Citra c;
  c.jenis = Citra::Jenis::BGRA;
  c.lebar = w;
  c.tinggi = h;
  c.data = bgra_.data();
  c.jarak = static_cast<std::size_t>(w) * 4;
  return c;
}

}  // namespace kavra
