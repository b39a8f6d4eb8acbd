// Video boxes end to end: the composer sends the region the tracker finds as video boxes and the
// canvas paints them; everything else stays exact.
#include "kodek/video_tuan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bantu/kodek_uji.h"
#include "bantu/psnr_uji.h"
#include "bantu/video_uji.h"
#include "kodek/kanvas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

constexpr int kW = 640, kH = 352;
constexpr int kVx = 128, kVy = 64, kVw = 320, kVh = 180;

// A still desktop of few colours (exact as PNG) with frame t of the animation pasted in.
std::vector<std::uint8_t> layarUji(int t) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &g[(static_cast<std::size_t>(y) * kW + x) * 4];
      const bool huruf = (y % 16 < 9) && ((x / 3 + y / 16) % 5 < 3);
      const std::uint8_t v = huruf ? 20 : 240;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  const auto a = uji::animasiUji(kVw, kVh, t);
  for (int y = 0; y < kVh; ++y) {
    std::memcpy(&g[(static_cast<std::size_t>(kVy + y) * kW + kVx) * 4],
                &a[static_cast<std::size_t>(y) * kVw * 4], static_cast<std::size_t>(kVw) * 4);
  }
  return g;
}

bool di(const Kotak& r, int x, int y) {
  return x >= r.kiri && x < r.kanan && y >= r.atas && y < r.bawah;
}

// Every pixel outside `r` equal between the canvas and the picture.
bool samaDiLuar(const Kanvas& k, const std::vector<std::uint8_t>& g, const Kotak& r) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (di(r, x, y)) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
      if (std::memcmp(&k.piksel[i], &g[i], 3) != 0) return false;
    }
  }
  return true;
}

// No pacing: a loaded test machine must not change what is sent.
AturVideo tanpaPacu() {
  AturVideo a;
  a.bagianCpu = 1e9;
  return a;
}

struct Sesi {
  VideoTuan video{tanpaPacu()};
  PenyusunBingkai penyusun;
  Kanvas kanvas;
  std::vector<std::uint8_t> ref;
  PetaUbah kasar;
  int jumlahVideo = 0;

  // Composes the change from the last picture to `g` and paints it.
  void kirim(const std::vector<std::uint8_t>& g, const TingkatMutu& t) {
    const PetaUbah peta = petaUbah(ref, g, kW, kH);
    TambahanSusun tb;
    tb.video = &video;
    const HasilSusun h = penyusun.susun(g, kW, kH, peta, false, t, 0, 0, ref, tb);
    jumlahVideo += h.jumlahKode[kKodeVideo];
    if (kasar.size() != peta.size()) kasar.assign(peta.size(), 0);
    for (std::size_t i = 0; i < peta.size(); ++i) {
      if (peta[i]) kasar[i] = h.kasar[i];
    }
    for (const auto& m : h.pesan) ASSERT_TRUE(kanvas.gambar(m));
    ref = g;
  }
};

class VideoPerTingkat : public testing::TestWithParam<int> {};

TEST_P(VideoPerTingkat, WilayahLewatVideoSisanyaPersisLaluDihaluskan) {
  const TingkatMutu& t = barisMutu(GetParam());
  Sesi s;
  double psnrJumlah = 0;
  int diukur = 0;
  std::vector<std::uint8_t> g;
  for (int i = 0; i < 30; ++i) {
    g = layarUji(i);
    s.kirim(g, t);
    if (s.video.wilayah().empty()) continue;
    const Kotak r = s.video.wilayah()[0].r;
    ASSERT_TRUE(samaDiLuar(s.kanvas, g, r)) << "frame " << i;
    psnrJumlah += uji::psnrKotak({g, kW, kVx, kVy}, {s.kanvas.piksel, kW, kVx, kVy}, kVw, kVh);
    ++diukur;
  }
  ASSERT_EQ(s.video.wilayah().size(), 1u);
  EXPECT_EQ(s.video.wilayah()[0].r, (Kotak{128, 64, 448, 256}));
  EXPECT_GE(s.jumlahVideo, 20);
  EXPECT_EQ(s.video.jumlahKunci(), 1);
  // Grey mode sends luma only: compared with the colour picture it is far off by design.
  if (!t.abu) {
    EXPECT_GT(psnrJumlah / diukur, 30.0);
  }

  // The region went still: refinement sends it without video.
  TambahanSusun tb;
  tb.video = &s.video;
  const HasilSusun h = s.penyusun.susun(g, kW, kH, s.kasar, true, t, 0, 0, {}, tb);
  EXPECT_EQ(h.jumlahKode[kKodeVideo], 0);
  for (const auto& m : h.pesan) ASSERT_TRUE(s.kanvas.gambar(m));
  EXPECT_TRUE(samaDiLuar(s.kanvas, g, s.video.wilayah()[0].r));
  if (!t.abu) {
    EXPECT_GT(uji::psnrKotak({g, kW, kVx, kVy}, {s.kanvas.piksel, kW, kVx, kVy}, kVw, kVh), 31.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Tingkat, VideoPerTingkat, testing::Range(0, kJumlahTingkat));

// Text that changes in every frame (a terminal scrolling by a few pixels each time) is not
// video: it stays exact, in boxes a viewer paints pixel for pixel.
TEST(VideoTuan, TeksYangBerubahTiapBingkaiBukanVideo) {
  const TingkatMutu& t = barisMutu(1);
  Sesi s;
  for (int i = 0; i < 20; ++i) {
    std::vector<std::uint8_t> g(static_cast<std::size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int yy = y + 5 * i;
        const bool huruf = (yy % 16 < 9) && ((x / 3 + yy / 16 * 7) % 5 < 3);
        std::uint8_t* p = &g[(static_cast<std::size_t>(y) * kW + x) * 4];
        p[0] = p[1] = p[2] = huruf ? 20 : 240;
        p[3] = 255;
      }
    }
    s.kirim(g, t);
    ASSERT_TRUE(samaDiLuar(s.kanvas, g, Kotak{})) << "frame " << i;
  }
  EXPECT_TRUE(s.video.wilayah().empty());
  EXPECT_EQ(s.jumlahVideo, 0);
}

TEST(VideoTuan, TanpaPersetujuanTidakAdaKotakVideo) {
  const TingkatMutu& t = barisMutu(1);
  PenyusunBingkai p;
  std::vector<std::uint8_t> ref;
  for (int i = 0; i < 15; ++i) {
    const auto g = layarUji(i);
    const HasilSusun h = p.susun(g, kW, kH, petaUbah(ref, g, kW, kH), false, t, 0, 0, ref);
    EXPECT_EQ(h.jumlahKode[kKodeVideo], 0);
    ref = g;
  }
}

// Video boxes of one stream, frame by frame, as a host would send them.
std::vector<std::vector<std::uint8_t>> isiVideo(int n, std::uint32_t arus) {
  PengodeVp8::Atur a;
  a.lebar = kVw;
  a.tinggi = kVh;
  a.arus = arus;
  auto p = PengodeVp8::buat(a);
  EXPECT_TRUE(p);
  std::vector<std::vector<std::uint8_t>> hasil;
  for (int i = 0; i < n; ++i) {
    const auto g = uji::animasiUji(kVw, kVh, i);
    hasil.push_back(*(*p)->kodekan(g.data(), kVw * 4, i * 40, i == n - 1));
  }
  return hasil;
}

std::uint32_t piksel(const Kanvas& k, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, k.piksel.data() + (static_cast<std::size_t>(y) * k.lebar + x) * 4, 4);
  return v;
}

TEST(VideoTuan, BingkaiHilangAtauRusakMemintaKunciSekaliSisanyaJalan) {
  // Frames 0 (keyframe) and 1 are lost; 2 and 3 arrive; 4 is a keyframe asked for.
  const auto isi = isiVideo(5, 9);
  const uji::Bita hijau{0, 200, 0};
  Kanvas k;
  const auto kirim = [&](const std::vector<std::uint8_t>& v, std::uint8_t warnaX) {
    return k.gambar(uji::RakitBingkai(kW, kH, 2)
                        .kotak(kVx, kVy, kVw, kVh, kKodeVideo, v)
                        .kotak(warnaX, 300, 8, 8, kKodeWarna, hijau)
                        .b);
  };
  ASSERT_TRUE(kirim(isi[2], 0));
  EXPECT_EQ(k.nomor.muat(), 1);
  EXPECT_EQ(piksel(k, 0, 300), 0xFF00C800u);  // the other box is painted
  EXPECT_EQ(k.ambilMintaKunci(), "video: belum ada bingkai kunci");
  EXPECT_EQ(piksel(k, kVx, kVy), 0u);
  ASSERT_TRUE(kirim(isi[3], 10));
  EXPECT_EQ(k.ambilMintaKunci(), std::nullopt);  // asked once per loss
  ASSERT_TRUE(kirim(isi[4], 20));
  EXPECT_EQ(k.ambilMintaKunci(), std::nullopt);
  EXPECT_NE(piksel(k, kVx, kVy), 0u);

  // A damaged frame of the same stream asks again; so does a payload too short to read.
  auto rusak = isi[3];
  rusak.resize(12);
  ASSERT_TRUE(kirim(rusak, 30));
  EXPECT_TRUE(k.ambilMintaKunci());
  ASSERT_TRUE(kirim({1, 2}, 40));
  EXPECT_EQ(k.ambilMintaKunci(), "video: isi pendek");
  EXPECT_EQ(k.nomor.muat(), 5);
  EXPECT_EQ(piksel(k, 40, 300), 0xFF00C800u);
}

// An encoder that cannot keep the pace sends fewer frames first, then smaller ones, and says so.
TEST(VideoTuan, PengodeLambatMenurunkanLajuLaluUkuran) {
  AturVideo a;
  a.bagianCpu = 1e-9;  // every frame costs too much
  Sesi s{VideoTuan(a)};
  const TingkatMutu& t = barisMutu(1);
  std::vector<LajuVideo> laju;
  for (int i = 0; i < 60; ++i) {
    s.kirim(layarUji(i), t);
    if (s.video.ambilLajuBerubah(t)) laju.push_back(s.video.laju(t));
  }
  ASSERT_GE(laju.size(), 4u);
  EXPECT_EQ(laju[0], (LajuVideo{30, 100}));
  EXPECT_EQ(laju[1], (LajuVideo{15, 100}));
  EXPECT_EQ(laju[2], (LajuVideo{10, 100}));
  EXPECT_EQ(laju[3].skala, 50);
  EXPECT_LT(s.jumlahVideo, 50);
  // The half-size stream still paints the whole region (stretched), and nothing outside it.
  const auto g = layarUji(59);
  EXPECT_TRUE(samaDiLuar(s.kanvas, g, s.video.wilayah()[0].r));
  EXPECT_NE(s.kanvas.piksel[(static_cast<std::size_t>(kVy + kVh - 1) * kW + kVx + kVw - 1) * 4 + 2],
            0);
}

}  // namespace
}  // namespace kavra
