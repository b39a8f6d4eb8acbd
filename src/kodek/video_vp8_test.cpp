/*
 * Tests the VP8 video path end to end: a PengodeVp8 encodes a test animation into payloads,
 * bacaIsiVideo splits each payload, and a PenguraiVp8 decodes the frame back into B G R A. It
 * checks round-trip quality, that only the first frame or a forced one is a keyframe, that a
 * decoder which missed the keyframe refuses later frames, and that malformed input fails without a
 * fault.
 */
#include "kodek/video_vp8.h"

#include <gtest/gtest.h>

#include "bantu/psnr_uji.h"
#include "bantu/video_uji.h"

namespace kavra {
namespace {

constexpr int kW = 320, kH = 180;

std::unique_ptr<PengodeVp8> pengode(int w = kW, int h = kH, std::uint32_t arus = 7) {
  PengodeVp8::Atur a;
  a.lebar = w;
  a.tinggi = h;
  // Bitrate comes from lajuVideo for 30 frames a second at JPEG quality 65.
  a.kbps = lajuVideo(w, h, 30, 65);
  a.arus = arus;
  auto p = PengodeVp8::buat(a);
  EXPECT_TRUE(p) << (p ? "" : p.error().teks);
  // Returns null on failure, so each caller asserts before it dereferences.
  return p ? std::move(*p) : nullptr;
}

// The decoded image as tightly packed B G R A.
std::vector<std::uint8_t> salin(const Citra& c) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < c.tinggi; ++y) {
    const std::uint8_t* b = c.data + static_cast<std::size_t>(y) * c.jarak;
    // Copies only lebar × 4 bytes of each row, dropping any padding beyond it, to match the packed
    // source picture.
    v.insert(v.end(), b, b + static_cast<std::size_t>(c.lebar) * 4);
  }
  return v;
}

TEST(VideoVp8, PulangPergiMenjagaPsnrDanHanyaBingkaiPertamaKunci) {
  // The 161x91 case exercises odd coded sizes.
  for (const auto& [w, h] : {std::pair{kW, kH}, std::pair{161, 91}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto p = pengode(w, h);
    ASSERT_TRUE(p);
    PenguraiVp8 u;
    double psnrJumlah = 0;
    for (int t = 0; t < 20; ++t) {
      const auto asli = uji::animasiUji(w, h, t);
      // Timestamps 33 ms apart stay non-decreasing; kunci is false, so only frame 0 should come
      // out as a keyframe.
      auto isi = p->kodekan(asli.data(), static_cast<std::size_t>(w) * 4, t * 33, false);
      ASSERT_TRUE(isi);
      auto v = bacaIsiVideo(*isi);
      ASSERT_TRUE(v);
      EXPECT_EQ(v->kunci, t == 0);
      EXPECT_EQ(v->arus, 7u);
      auto c = u.urai(v->vp8, w, h);
      ASSERT_TRUE(c) << c.error().teks;
      ASSERT_EQ(c->lebar, w);
      ASSERT_EQ(c->tinggi, h);
      psnrJumlah += uji::psnr(salin(*c), asli);
    }
    // Mean PSNR over the 20 frames must exceed 30 dB.
    EXPECT_GT(psnrJumlah / 20, 30.0);
  }
}

TEST(VideoVp8, KunciDipaksaMemulihkanPenguraiBaru) {
  auto p = pengode();
  ASSERT_TRUE(p);
  for (int t = 0; t < 3; ++t) {
    const auto g = uji::animasiUji(kW, kH, t);
    ASSERT_TRUE(p->kodekan(g.data(), kW * 4, t * 33, false));
  }
  const auto g = uji::animasiUji(kW, kH, 3);
  // After frames at 0, 33 and 66 ms, this one at 99 ms is a delta frame.
  auto antara = p->kodekan(g.data(), kW * 4, 99, false);
  ASSERT_TRUE(antara);
  PenguraiVp8 baru;
  // A decoder that missed the keyframe refuses the frame instead of painting garbage.
  auto tanpa = baru.urai(bacaIsiVideo(*antara)->vp8, kW, kH);
  ASSERT_FALSE(tanpa);
  EXPECT_EQ(tanpa.error().teks, "video: belum ada bingkai kunci");
  auto kunci = p->kodekan(g.data(), kW * 4, 132, true);
  ASSERT_TRUE(kunci);
  EXPECT_TRUE(bacaIsiVideo(*kunci)->kunci);
  EXPECT_TRUE(baru.urai(bacaIsiVideo(*kunci)->vp8, kW, kH));
}

TEST(VideoVp8, IsiRusakDitolakTanpaRuntuh) {
  auto p = pengode();
  ASSERT_TRUE(p);
  const auto g = uji::animasiUji(kW, kH, 0);
  auto isi = p->kodekan(g.data(), kW * 4, 0, false);
  ASSERT_TRUE(isi);
  const auto vp8 = bacaIsiVideo(*isi)->vp8;
  std::vector<std::uint8_t> bingkai(vp8.begin(), vp8.end());

  // A five-byte header with no frame after it is too short.
  EXPECT_FALSE(bacaIsiVideo(std::vector<std::uint8_t>{1, 0, 0, 0, 0}));
  {
    PenguraiVp8 u;  // keyframe larger than the box it is painted into
    // The 320x180 keyframe is one pixel wider than the allowed 319.
    auto r = u.urai(bingkai, kW - 1, kH);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, "video: ukuran 320x180");
  }
  {
    PenguraiVp8 u;  // cut short
    std::vector<std::uint8_t> potong(bingkai.begin(), bingkai.begin() + 20);
    EXPECT_FALSE(u.urai(potong, kW, kH));
  }
  // Flips every seventh byte from offset 10 onward.
  for (std::size_t i = 10; i < bingkai.size(); i += 7) bingkai[i] ^= 0x5A;
  PenguraiVp8 u;  // scrambled: any result but a fault; a failure asks for a keyframe
  auto r = u.urai(bingkai, kW, kH);
  if (!r) {
    // After a failed decode the decoder needs a keyframe, so the next frame must be refused too.
    EXPECT_FALSE(u.urai(bacaIsiVideo(*isi)->vp8.subspan(0, 3), kW, kH));
  }
}

}  // namespace
}  // namespace kavra
