/*
 * Turns a change map into a list of boxes to send. The flagged tiles are first classified as
 * solid, palette or photo, in parallel. Photo tiles are then grouped into regions and runs of like
 * solid or palette tiles into exact boxes. rencanakan fills a per-thread Lembar, from `sudah` or
 * by classifying, then runs a photo pass before rencanaTepat, so photo regions always come before
 * exact boxes. golongkanPeta does only the classification, and its result can later be passed back
 * as `sudah`.
 */
#include "kodek/rencana.h"

#include <algorithm>
#include <atomic>

#include "kodek/kolam_kerja.h"
#include "kodek/tabel_warna.h"

namespace kavra {

namespace {

// Per-frame scratch of the planner; reused by the calling thread from frame to frame.
struct Lembar {
  GridPetak g;
  int baris = 0;  // planned tile rows
  // Both vectors are indexed r x kolom + c over baris x kolom tiles. Unflagged tiles keep
  // kKelasTetap, which no pass plans.
  std::vector<std::uint8_t> kelas;
  std::vector<std::uint32_t> warna;

  int kelasDi(int c, int r) const { return kelas[static_cast<std::size_t>(r * g.kolom + c)]; }
  std::uint32_t warnaDi(int c, int r) const {
    return warna[static_cast<std::size_t>(r * g.kolom + c)];
  }
};

// Classifies the tiles flagged in the first `baris` rows of `peta` into `kelas` and `warna`
// (already sized; other tiles are left as they are).
void golongkanSemua(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                    const PetaUbah& peta, bool abu, GridPetak g, int baris,
                    std::vector<std::uint8_t>& kelas, std::vector<std::uint32_t>& warna) {
  KolamKerja& kolam = kolamKerja();
  // Rows are handed out through this counter, so each worker takes the next unclaimed row until
  // all `baris` are gone. Even one worker therefore covers every row, and each tile is written by
  // one worker only.
  std::atomic<int> berikut{0};
  auto pekerja = [&](std::size_t) {
    // Each worker borrows its own colour table for its whole loop, so classification shares no
    // scratch between threads.
    PinjamanTabel tabel = pinjamTabelWarna();
    for (int r; (r = berikut.fetch_add(1, std::memory_order_relaxed)) < baris;) {
      for (int c = 0; c < g.kolom; ++c) {
        std::size_t n = static_cast<std::size_t>(r * g.kolom + c);
        if (!peta[n]) continue;
        Golongan h = golongkan(gambar, lebar, kotakKe(static_cast<int>(n), g.kolom, lebar, tinggi),
                               abu, *tabel);
        kelas[n] = static_cast<std::uint8_t>(h.kelas);
        warna[n] = h.warna;
      }
    }
  };
  // As many workers as rows with a changed tile, up to the pool's size: a change of a few
  // tiles in one row is classified on this thread.
  std::size_t barisUbah = 0;
  // Counting stops at the pool's size: a pool of 4 and 10 changed rows gives 4 workers. No changed
  // row gives 0 jobs and classifies nothing.
  for (int r = 0; r < baris && barisUbah < kolam.ukuran(); ++r) {
    const auto awal = peta.begin() + static_cast<std::ptrdiff_t>(r) * g.kolom;
    if (std::any_of(awal, awal + g.kolom, [](std::uint8_t f) { return f != 0; })) ++barisUbah;
  }
  kolam.jalankan(barisUbah, pekerja);
}

// Rectangle from the top-left of tile (c0, r0) to the bottom-right of tile (c1, r1).
Kotak kotakPetak(int c0, int r0, int c1, int r1, int lebar, int tinggi) {
  // The far edges are cut to the picture: c1 = 1 on a picture 100 wide gives right 100, not 128.
  return {c0 * kLebarPetak, r0 * kTinggiPetak, std::min(lebar, (c1 + 1) * kLebarPetak),
          std::min(tinggi, (r1 + 1) * kTinggiPetak)};
}

// Within each band of kBarisPita tile rows, columns holding a photo tile join the open region
// while the gap to its last column is at most kCelahFoto. The region spans the highest to lowest
// photo rows of its columns, so it can cover solid, palette or unflagged tiles between them.
void rencanaFoto(const Lembar& l, int lebar, int tinggi, std::vector<RencanaKotak>& keluar) {
  for (int b = 0; b < l.baris; b += kBarisPita) {
    int akhir = std::min(b + kBarisPita, l.baris);
    int awalK = -1, akhirK = -1, atasR = -1, bawahR = -1;
    auto tutup = [&] {
      if (awalK < 0) return;
      keluar.push_back({kotakPetak(awalK, atasR, akhirK, bawahR, lebar, tinggi), kKelasFoto, 0});
      awalK = -1;
    };
    for (int c = 0; c < l.g.kolom; ++c) {
      int atas = -1, bawah = -1;
      for (int r = b; r < akhir; ++r) {
        if (l.kelasDi(c, r) != kKelasFoto) continue;
        if (atas < 0) atas = r;
        bawah = r;
      }
      if (atas < 0) continue;
      // Photo in columns 2 and 6 gives 6 - 2 = 4 and stays one region; columns 2 and 7 give 5 and
      // close the first.
      if (awalK >= 0 && c - akhirK > kCelahFoto) tutup();
      if (awalK < 0) {
        awalK = c;
        atasR = atas;
        bawahR = bawah;
      }
      akhirK = c;
      atasR = std::min(atasR, atas);
      bawahR = std::max(bawahR, bawah);
    }
    // Regions never cross a band edge, so photo tiles on rows 7 and 8 end up in two boxes.
    tutup();
  }
}

// Photo regions that cover photo tiles only: one box per run of a tile row, extending the box
// above when it has the same columns.
void rencanaFotoRapat(const Lembar& l, int lebar, int tinggi, std::vector<RencanaKotak>& keluar) {
  const std::size_t awal = keluar.size();
  for (int r = 0; r < l.baris; ++r) {
    for (int c = 0; c < l.g.kolom;) {
      if (l.kelasDi(c, r) != kKelasFoto) {
        ++c;
        continue;
      }
      int akhir = c + 1;
      while (akhir < l.g.kolom && l.kelasDi(akhir, r) == kKelasFoto) ++akhir;
      const Kotak k = kotakPetak(c, r, akhir - 1, r, lebar, tinggi);
      // Only boxes added by this call are searched. The first one ending at this row's top with
      // the same left and right edges grows; a run of another width starts a new box.
      auto atas =
          std::find_if(keluar.begin() + static_cast<std::ptrdiff_t>(awal), keluar.end(),
                       [&](const RencanaKotak& a) {
                         return a.r.bawah == k.atas && a.r.kiri == k.kiri && a.r.kanan == k.kanan;
                       });
      if (atas != keluar.end()) {
        atas->r.bawah = k.bawah;
      } else {
        keluar.push_back({k, kKelasFoto, 0});
      }
      c = akhir;
    }
  }
}

// Extends an earlier box of the same edges, class and colour that ends where the run starts;
// true when one was extended.
bool gabungTegak(std::vector<RencanaKotak>& keluar, std::size_t awalTepat, const RencanaKotak& k) {
  // Scans from the newest box backwards and stops at the first one ending above the run's top.
  for (std::size_t i = keluar.size(); i > awalTepat; --i) {
    RencanaKotak& a = keluar[i - 1];
    if (a.r.bawah < k.r.atas) return false;
    if (a.r.bawah != k.r.atas || a.r.kiri != k.r.kiri || a.r.kanan != k.r.kanan ||
        a.kelas != k.kelas || a.warna != k.warna) {
      continue;
    }
    // With tiles 32 high, a solid box grows to 8 tile rows and a palette box to 4. A full box is
    // passed over.
    int batas = k.kelas == kKelasPalet ? kTinggiPaletMaks : kTinggiPolosMaks;
    if (a.r.tinggi() >= batas) continue;
    a.r.bawah = k.r.bawah;
    return true;
  }
  return false;
}

void rencanaTepat(const Lembar& l, int lebar, int tinggi, std::vector<RencanaKotak>& keluar) {
  // Exact boxes merge only with each other, never with the photo regions before this index.
  const std::size_t awalTepat = keluar.size();
  for (int r = 0; r < l.baris; ++r) {
    for (int c = 0; c < l.g.kolom;) {
      int kelas = l.kelasDi(c, r);
      if (kelas != kKelasPolos && kelas != kKelasPalet) {
        ++c;
        continue;
      }
      std::uint32_t warna = l.warnaDi(c, r);
      int akhir = c + 1;
      // A run needs the same class and stored colour, and a palette run is cut after
      // kPaletPerKotak tiles: ten palette tiles in a row give boxes of 8 and 2.
      while (akhir < l.g.kolom && l.kelasDi(akhir, r) == kelas && l.warnaDi(akhir, r) == warna &&
             !(kelas == kKelasPalet && akhir - c >= kPaletPerKotak)) {
        ++akhir;
      }
      RencanaKotak k{kotakPetak(c, r, akhir - 1, r, lebar, tinggi), kelas,
                     kelas == kKelasPolos ? warna : 0};
      if (!gabungTegak(keluar, awalTepat, k)) keluar.push_back(k);
      c = akhir;
    }
  }
}

}  // namespace

void golongkanPeta(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                   const PetaUbah& peta, bool abu, GolonganPeta& keluar) {
  keluar.kelas.assign(peta.size(), kKelasTetap);
  keluar.warna.assign(peta.size(), 0);
  const GridPetak g = gridPetak(lebar, tinggi);
  if (!ukuranCocok(gambar, lebar, tinggi) || g.kolom == 0) return;
  // Only whole rows of the map are planned: 40 entries on 2 columns give min(20, grid rows).
  const int baris = std::min(static_cast<int>(peta.size()) / g.kolom, g.baris);
  golongkanSemua(gambar, lebar, tinggi, peta, abu, g, baris, keluar.kelas, keluar.warna);
}

void rencanakan(std::span<const std::uint8_t> gambar, int lebar, int tinggi, const PetaUbah& peta,
                bool abu, std::vector<RencanaKotak>& keluar, bool rapat,
                const GolonganPeta* sudah) {
  keluar.clear();
  // thread_local keeps the scratch storage from frame to frame on each thread.
  thread_local Lembar l;
  l.g = gridPetak(lebar, tinggi);
  if (!ukuranCocok(gambar, lebar, tinggi) || l.g.kolom == 0) return;
  l.baris = std::min(static_cast<int>(peta.size()) / l.g.kolom, l.g.baris);
  std::size_t n = static_cast<std::size_t>(l.baris * l.g.kolom);
  l.kelas.assign(n, kKelasTetap);
  l.warna.assign(n, 0);
  // Copied classes are used only when both vectors cover the planned tiles; otherwise the flagged
  // tiles are classified again. Only tiles flagged here are copied.
  if (sudah != nullptr && sudah->kelas.size() >= n && sudah->warna.size() >= n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!peta[i]) continue;
      l.kelas[i] = sudah->kelas[i];
      l.warna[i] = sudah->warna[i];
    }
  } else {
    golongkanSemua(gambar, lebar, tinggi, peta, abu, l.g, l.baris, l.kelas, l.warna);
  }
  if (rapat) {
    rencanaFotoRapat(l, lebar, tinggi, keluar);
  } else {
    rencanaFoto(l, lebar, tinggi, keluar);
  }
  rencanaTepat(l, lebar, tinggi, keluar);
}

std::vector<RencanaKotak> rencanakan(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                                     const PetaUbah& peta, bool abu, bool rapat) {
  std::vector<RencanaKotak> keluar;
  rencanakan(gambar, lebar, tinggi, peta, abu, keluar, rapat);
  return keluar;
}

}  // namespace kavra
