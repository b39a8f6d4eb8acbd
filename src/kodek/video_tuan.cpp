#include "kodek/video_tuan.h"

#include <algorithm>

namespace kavra {

VideoTuan::VideoTuan(AturVideo a) : atur_(a), lacak_(a.lacak) {}

void VideoTuan::lupakan() {
  lacak_.lupakan();
  arus_.clear();
  mintaKunci_ = false;
}

VideoTuan::Arus* VideoTuan::arusUntuk(const WilayahVideo& w, const TingkatMutu& t) {
  const int kbps = lajuVideo(w.r.lebar(), w.r.tinggi(), t.fps, t.jpeg);
  for (Arus& a : arus_) {
    if (a.w.arus != w.arus) continue;
    a.p->aturLaju(kbps);
    return &a;
  }
  PengodeVp8::Atur pa;
  pa.lebar = w.r.lebar();
  pa.tinggi = w.r.tinggi();
  pa.kbps = kbps;
  pa.arus = w.arus;
  pa.kunciMaksPersen = atur_.kunciMaksPersen;
  pa.cpuDipakai = atur_.cpuDipakai;
  auto p = PengodeVp8::buat(pa);
  if (!p) return nullptr;
  arus_.push_back(Arus{w, std::move(*p)});
  return &arus_.back();
}

void VideoTuan::susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi, PetaUbah& peta,
                      const TingkatMutu& tingkat, std::vector<KotakJadi>& kotak) {
  const auto& wilayah = lacak_.langkah(peta, lebar, tinggi);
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
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - awal_)
                      .count();
  for (const WilayahVideo& w : wilayah) {
    const Kotak& r = w.r;
    const int c0 = r.kiri / kLebarPetak, c1 = (r.kanan - 1) / kLebarPetak;
    const int b0 = r.atas / kTinggiPetak, b1 = (r.bawah - 1) / kTinggiPetak;
    bool ubah = false;
    for (int b = b0; b <= b1 && !ubah; ++b) {
      for (int c = c0; c <= c1 && !ubah; ++c)
        ubah = peta[static_cast<std::size_t>(b * g.kolom + c)];
    }
    if (!ubah) continue;  // nothing new in this region: its stream skips the frame
    Arus* a = arusUntuk(w, tingkat);
    if (a == nullptr) continue;
    const std::uint8_t* awal =
        gambar.data() + (static_cast<std::size_t>(r.atas) * lebar + r.kiri) * 4;
    auto isi = a->p->kodekan(awal, static_cast<std::size_t>(lebar) * 4, ms, kunci, tingkat.abu);
    if (!isi || isi->empty()) continue;
    if (((*isi)[0] & kBenderaKunci) != 0) {
      ++jumlahKunci_;
      byteKunci_ += static_cast<std::int64_t>(isi->size());
    }
    kotak.push_back(KotakJadi{r, kKodeVideo, std::move(*isi), true});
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
