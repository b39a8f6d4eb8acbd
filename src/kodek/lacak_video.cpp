/*
 * Tracks video on the screen. Each langkah call shifts one change bit per tile into that tile's
 * history. kelompok flood-fills the tiles that changed often enough into groups and merges
 * overlapping boxes, and kePiksel turns each tile box into an even-sized pixel box. langkah then
 * matches these boxes to the previous regions, so a box that still holds its group keeps its
 * stream. History, grid and regions belong to one picture size and are reset together.
 */
#include "kodek/lacak_video.h"

#include <algorithm>
#include <bit>

namespace kavra {

PelacakVideo::PelacakVideo(AturLacakVideo a) : atur_(a) {
  // A tile's history is one 32-bit word, so the window is held to 1..32 frames. The threshold is
  // kept between 1 and the window so it can be reached; for example, ambang 40 with jendela 10
  // becomes 10.
  atur_.jendela = std::clamp(atur_.jendela, 1, 32);
  atur_.ambang = std::clamp(atur_.ambang, 1, atur_.jendela);
}

void PelacakVideo::lupakan() {
  std::fill(riwayat_.begin(), riwayat_.end(), 0u);
  wilayah_.clear();
}

std::vector<Kotak> PelacakVideo::kelompok() const {
  const int n = grid_.jumlah();
  std::vector<std::uint8_t> panas(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    // A tile is hot when its set bits reach the threshold; with the defaults that is 7 changes in
    // the last 10 frames.
    panas[static_cast<std::size_t>(i)] =
        std::popcount(riwayat_[static_cast<std::size_t>(i)]) >= atur_.ambang;
  }
  std::vector<Kotak> hasil;
  std::vector<int> tumpuk;
  for (int mulai = 0; mulai < n; ++mulai) {
    if (!panas[static_cast<std::size_t>(mulai)]) continue;
    // Flood fill over the eight neighbours; each tile is visited once.
    panas[static_cast<std::size_t>(mulai)] = 0;
    tumpuk.assign(1, mulai);
    Kotak b{};
    int jumlah = 0;
    while (!tumpuk.empty()) {
      const int t = tumpuk.back();
      tumpuk.pop_back();
      const int c = t % grid_.kolom, r = t / grid_.kolom;
      b = gabung(b, Kotak{c, r, c + 1, r + 1});
      ++jumlah;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int cc = c + dc, rr = r + dr;
          if (cc < 0 || rr < 0 || cc >= grid_.kolom || rr >= grid_.baris) continue;
          const auto j = static_cast<std::size_t>(rr * grid_.kolom + cc);
          if (!panas[j]) continue;
          // Clearing a tile before pushing it keeps it off the stack a second time and stops the
          // outer loop from starting another group there.
          panas[j] = 0;
          tumpuk.push_back(static_cast<int>(j));
        }
      }
    }
    if (jumlah >= atur_.petakMin) hasil.push_back(b);
  }
  // Boxes that overlap become one, so no pixel belongs to two streams.
  for (bool lagi = true; lagi;) {
    lagi = false;
    // After each merge the scan starts over, because the grown box may now overlap a box already
    // passed.
    for (std::size_t i = 0; i < hasil.size() && !lagi; ++i) {
      for (std::size_t j = i + 1; j < hasil.size(); ++j) {
        if (!tumpang(hasil[i], hasil[j])) continue;
        hasil[i] = gabung(hasil[i], hasil[j]);
        hasil.erase(hasil.begin() + static_cast<std::ptrdiff_t>(j));
        lagi = true;
        break;
      }
    }
  }
  return hasil;
}

Kotak PelacakVideo::kePiksel(const Kotak& p) const {
  Kotak r{p.kiri * kLebarPetak, p.atas * kTinggiPetak, std::min(lebar_, p.kanan * kLebarPetak),
          std::min(tinggi_, p.bawah * kTinggiPetak)};
  // An odd side reaches one pixel further, outward where the picture has room.
  if (r.lebar() % 2 != 0) {
    // The side grows left or up first, and right or down only at the picture's left or top edge; a
    // side spanning the whole picture stays odd.
    if (r.kiri > 0) {
      --r.kiri;
    } else if (r.kanan < lebar_) {
      ++r.kanan;
    }
  }
  // Example: tile rows 6 to 11 of a 331-pixel picture give pixel rows 192 to 331 (352 clipped),
  // which is 139 high, so the top moves to 191.
  if (r.tinggi() % 2 != 0) {
    if (r.atas > 0) {
      --r.atas;
    } else if (r.bawah < tinggi_) {
      ++r.bawah;
    }
  }
  return r;
}

const std::vector<WilayahVideo>& PelacakVideo::langkah(const PetaUbah& peta, int lebar,
                                                       int tinggi) {
  const GridPetak g = gridPetak(lebar, tinggi);
  if (lebar != lebar_ || tinggi != tinggi_ || peta.size() != static_cast<std::size_t>(g.jumlah())) {
    lebar_ = lebar;
    tinggi_ = tinggi;
    grid_ = g;
    riwayat_.assign(static_cast<std::size_t>(g.jumlah()), 0u);
    wilayah_.clear();
    // A map whose length does not fit this picture's grid is not recorded, and no regions are
    // returned.
    if (peta.size() != riwayat_.size()) return wilayah_;
  }
  // Shifting a 32-bit value by 32 is undefined, so the full window gets its mask directly.
  const std::uint32_t topeng = atur_.jendela >= 32 ? 0xFFFFFFFFu : (1u << atur_.jendela) - 1u;
  for (std::size_t i = 0; i < riwayat_.size(); ++i) {
    riwayat_[i] = ((riwayat_[i] << 1) | (peta[i] ? 1u : 0u)) & topeng;
  }
  std::vector<WilayahVideo> baru;
  for (const Kotak& k : kelompok()) {
    const Kotak r = kePiksel(k);
    // A region whose box still holds the group keeps its box and its stream.
    const auto lama = std::find_if(wilayah_.begin(), wilayah_.end(), [&](const WilayahVideo& w) {
      // The test is containment, not equality. A shrinking group keeps the old box and stream,
      // while a grown or moved group gets a new stream.
      return r.kiri >= w.r.kiri && r.atas >= w.r.atas && r.kanan <= w.r.kanan &&
             r.bawah <= w.r.bawah;
    });
    WilayahVideo w = lama != wilayah_.end() ? *lama : WilayahVideo{r, arusBerikut_++};
    // Skipping 0 on wraparound keeps every stream number nonzero.
    if (arusBerikut_ == 0) arusBerikut_ = 1;
    // Several groups can fall inside one old region; that region is kept once.
    if (std::find(baru.begin(), baru.end(), w) == baru.end()) baru.push_back(w);
  }
  // A kept box may now overlap a new one: the newer yields.
  std::stable_partition(baru.begin(), baru.end(), [&](const WilayahVideo& w) {
    // Kept regions are moved to the front, so the overlap pass below drops a new box rather than a
    // kept one.
    return std::any_of(wilayah_.begin(), wilayah_.end(),
                       [&](const WilayahVideo& l) { return l.arus == w.arus; });
  });
  std::vector<WilayahVideo> akhir;
  for (const WilayahVideo& w : baru) {
    if (std::none_of(akhir.begin(), akhir.end(),
                     [&](const WilayahVideo& a) { return tumpang(a.r, w.r); })) {
      akhir.push_back(w);
    }
  }
  std::stable_sort(akhir.begin(), akhir.end(), [](const WilayahVideo& a, const WilayahVideo& b) {
    return luas(a.r) > luas(b.r);
  });
  // Regions that no group fell into are dropped here, for example once a video stops.
  wilayah_ = std::move(akhir);
  return wilayah_;
}

}  // namespace kavra
