#include "kodek/video_tuan.h"

#include <libyuv/scale_argb.h>

#include <algorithm>

namespace kavra {

VideoTuan::VideoTuan(AturVideo a) : atur_(a), lacak_(a.lacak) {}

void VideoTuan::lupakan() {
  lacak_.lupakan();
  arus_.clear();
  mintaKunci_ = false;
}

bool VideoTuan::buatPengode(Arus& a, const TingkatMutu& t) {
  PengodeVp8::Atur pa;
  pa.lebar = std::max(2, a.w.r.lebar() / a.kecil);
  pa.tinggi = std::max(2, a.w.r.tinggi() / a.kecil);
  pa.kbps = lajuVideo(pa.lebar, pa.tinggi, std::max(1, t.fps / a.bagi), t.jpeg);
  pa.arus = a.w.arus;
  pa.kunciMaksPersen = atur_.kunciMaksPersen;
  pa.cpuDipakai = atur_.cpuDipakai;
  auto p = PengodeVp8::buat(pa);
  if (!p) return false;
  a.p = std::move(*p);
  return true;
}

VideoTuan::Arus* VideoTuan::arusUntuk(const WilayahVideo& w, const TingkatMutu& t) {
  for (Arus& a : arus_) {
    if (a.w.arus != w.arus) continue;
    a.p->aturLaju(lajuVideo(a.p->lebar(), a.p->tinggi(), std::max(1, t.fps / a.bagi), t.jpeg));
    return &a;
  }
  Arus a{w, nullptr};
  if (!buatPengode(a, t)) return nullptr;
  arus_.push_back(std::move(a));
  return &arus_.back();
}

void VideoTuan::ikutiBeban(Arus& a, double ms, const TingkatMutu& t) {
  a.msKode = a.msKode == 0 ? ms : 0.8 * a.msKode + 0.2 * ms;
  if (++a.diukur < 5) return;  // the first frames (a keyframe) say little
  const double beban = a.msKode * std::max(t.fps, 1) / a.bagi / 1000.0;
  if (beban <= atur_.bagianCpu) return;
  a.diukur = 0;
  a.msKode = 0;
  if (a.bagi < 3) {
    ++a.bagi;
    return;
  }
  if (a.kecil == 1 && a.w.r.lebar() >= 64 && a.w.r.tinggi() >= 64) {
    // A smaller encoder: its first frame is a keyframe of the new size, on the same stream.
    a.kecil = 2;
    a.bagi = 1;
    if (!buatPengode(a, t)) a.kecil = 1;
  }
}

std::optional<std::vector<std::uint8_t>> VideoTuan::kodekan(Arus& a,
                                                            std::span<const std::uint8_t> gambar,
                                                            int lebar, const TingkatMutu& t,
                                                            bool kunci) {
  const Kotak& r = a.w.r;
  const std::uint8_t* awal =
      gambar.data() + (static_cast<std::size_t>(r.atas) * lebar + r.kiri) * 4;
  std::size_t jarak = static_cast<std::size_t>(lebar) * 4;
  const auto mulai = std::chrono::steady_clock::now();
  if (a.kecil > 1) {
    const int w = a.p->lebar(), h = a.p->tinggi();
    kecil_.resize(static_cast<std::size_t>(w) * h * 4);
    if (libyuv::ARGBScale(awal, static_cast<int>(jarak), r.lebar(), r.tinggi(), kecil_.data(),
                          w * 4, w, h, libyuv::kFilterBox) != 0) {
      return std::nullopt;
    }
    awal = kecil_.data();
    jarak = static_cast<std::size_t>(w) * 4;
  }
  // The rate control budgets each frame by this clock, so a frame's size does not depend on how
  // busy the host happened to be.
  a.ms += 1000LL * a.bagi / std::max(t.fps, 1);
  auto isi = a.p->kodekan(awal, jarak, a.ms, kunci, t.abu);
  ikutiBeban(
      a,
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mulai).count(),
      t);
  if (!isi || isi->empty()) return std::nullopt;
  return std::move(*isi);
}

LajuVideo VideoTuan::laju(const TingkatMutu& t) const {
  LajuVideo l;
  for (const Arus& a : arus_) {
    const int fps = std::max(1, t.fps / a.bagi);
    l.fps = l.fps == 0 ? fps : std::min(l.fps, fps);
    l.skala = std::min(l.skala, 100 / a.kecil);
  }
  return l;
}

bool VideoTuan::ambilLajuBerubah(const TingkatMutu& t) {
  const LajuVideo l = laju(t);
  if (l == lajuDilapor_) return false;
  lajuDilapor_ = l;
  return true;
}

void VideoTuan::susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi, PetaUbah& peta,
                      const TingkatMutu& tingkat, std::vector<KotakJadi>& kotak,
                      const PetaUbah* baru) {
  if (baru == nullptr || baru->size() != peta.size()) baru = &peta;
  const auto& wilayah = lacak_.langkah(*baru, lebar, tinggi);
  // Streams of regions that are gone end with them.
  std::erase_if(arus_, [&](const Arus& a) {
    return std::none_of(wilayah.begin(), wilayah.end(),
                        [&](const WilayahVideo& w) { return w.arus == a.w.arus; });
  });
  const GridPetak g = gridPetak(lebar, tinggi);
  if (peta.size() != static_cast<std::size_t>(g.jumlah()) ||
      gambar.size() < static_cast<std::size_t>(lebar) * static_cast<std::size_t>(tinggi) * 4) {
    return;
  }
  const bool kunci = mintaKunci_;
  mintaKunci_ = false;
  for (const WilayahVideo& w : wilayah) {
    const Kotak& r = w.r;
    const int c0 = r.kiri / kLebarPetak, c1 = (r.kanan - 1) / kLebarPetak;
    const int b0 = r.atas / kTinggiPetak, b1 = (r.bawah - 1) / kTinggiPetak;
    bool ubah = false;
    for (int b = b0; b <= b1 && !ubah; ++b) {
      for (int c = c0; c <= c1 && !ubah; ++c) {
        ubah = (*baru)[static_cast<std::size_t>(b * g.kolom + c)];
      }
    }
    if (!ubah) continue;  // nothing new in this region: its stream skips the frame
    Arus* a = arusUntuk(w, tingkat);
    if (a == nullptr) continue;
    // A stream that sends only every bagi-th frame still keeps its tiles off the planner: the
    // viewer keeps the last video frame there until the next one or the refinement.
    const bool kirim = kunci || a->hitung++ % a->bagi == 0;
    std::optional<std::vector<std::uint8_t>> isi;
    if (kirim) {
      isi = kodekan(*a, gambar, lebar, tingkat, kunci);
      if (!isi) continue;
      if (((*isi)[0] & kBenderaKunci) != 0) {
        ++jumlahKunci_;
        byteKunci_ += static_cast<std::int64_t>(isi->size());
      }
      kotak.push_back(KotakJadi{r, kKodeVideo, std::move(*isi), true});
    }
    // Tiles wholly inside the box need nothing else; the others are still planned.
    for (int b = b0; b <= b1; ++b) {
      for (int c = c0; c <= c1; ++c) {
        const Kotak t = kotakKe(b * g.kolom + c, g.kolom, lebar, tinggi);
        if (t.kiri >= r.kiri && t.atas >= r.atas && t.kanan <= r.kanan && t.bawah <= r.bawah) {
          peta[static_cast<std::size_t>(b * g.kolom + c)] = 0;
        }
      }
    }
  }
}

}  // namespace kavra
