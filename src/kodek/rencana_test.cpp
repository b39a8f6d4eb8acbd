/*
 * Tests for the tile grid, change maps, the colour table, tile classification, region planning and
 * the worker pool. Adegan builds a picture of whole tiles, all flagged changed, on a solid
 * 0x101010 background. Every tile not painted as photo or palette therefore plans as solid.
 */
#include "kodek/rencana.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bantu/gambar_uji.h"
#include "kodek/kolam_kerja.h"
#include "kodek/peta_ubah.h"
#include "kodek/tabel_warna.h"

namespace kavra {
namespace {

using uji::GambarUji;

// A whole 64 x 32 tile with no cut at the edge, used only on pictures whose sizes are whole
// multiples of the tile.
Kotak petak(int c, int r) { return {c * 64, r * 32, c * 64 + 64, r * 32 + 32}; }

TEST(Petak, KisiGambarGanjil) {
  // 1366 / 64 rounds up to 22 columns, the last only 1366 - 1344 = 22 wide; 768 / 32 gives 24
  // rows.
  GridPetak g = gridPetak(1366, 768);
  EXPECT_EQ(g.kolom, 22);
  EXPECT_EQ(g.baris, 24);
  Kotak akhir = kotakKe(21, g.kolom, 1366, 768);
  EXPECT_EQ(akhir, (Kotak{1344, 0, 1366, 32}));
  EXPECT_EQ(akhir.lebar(), 22);
  // Tile 527 is column 21 of row 23. Its bottom, 23 x 32 + 32 = 768, lies above the 770 height, so
  // it is not cut.
  EXPECT_EQ(kotakKe(22 * 24 - 1, g.kolom, 1366, 770).bawah, 768);
  // Tile 23 wraps to column 1 of row 1.
  EXPECT_EQ(kotakKe(23, g.kolom, 1366, 768), (Kotak{64, 32, 128, 64}));
}

TEST(PetaUbah, TanpaAtauLainUkuranMenandaiSemuaPetak) {
  GambarUji a(1366, 768), b(1366, 767);
  PetaUbah p = petaUbah({}, a.span(), 1366, 768);
  ASSERT_EQ(p.size(), 22u * 24);
  EXPECT_EQ(std::count(p.begin(), p.end(), 1), 22 * 24);
  // A previous picture one row shorter has another length, so all 528 tiles are flagged.
  p = petaUbah(b.span(), a.span(), 1366, 768);
  EXPECT_EQ(std::count(p.begin(), p.end(), 1), 22 * 24);
  EXPECT_TRUE(petaUbah({}, b.span(), 1366, 768).empty());  // picture too small
}

TEST(PetaUbah, SatuBitaMenandaiTepatPetaknya) {
  GambarUji a(1366, 768, 0x203040);
  const std::pair<int, int> titik[] = {{0, 0}, {1365, 767}, {64, 31}, {700, 400}, {1343, 32}};
  for (auto [x, y] : titik) {
    // Each of the four bytes, alpha included, is flipped in turn, since the map compares raw bytes
    // rather than colour keys.
    for (int bita = 0; bita < 4; ++bita) {
      GambarUji b = a;
      b.data[(static_cast<std::size_t>(y) * 1366 + x) * 4 + bita] ^= 1;
      PetaUbah p = petaUbah(a.span(), b.span(), 1366, 768);
      ASSERT_EQ(std::count(p.begin(), p.end(), 1), 1);
      // The points sit on tile edges: (64, 31) is the first column of tile column 1 and the last
      // pixel row of tile row 0.
      EXPECT_EQ(p[(y / 32) * 22 + x / 64], 1) << x << "," << y;
    }
  }
  PetaUbah p = petaUbah(a.span(), a.span(), 1366, 768);
  EXPECT_EQ(std::count(p.begin(), p.end(), 1), 0);
}

TEST(PetaUbah, BanyakPerubahanSamaDenganPerbandinganPerPetak) {
  GambarUji a(1000, 300, 0x445566);
  std::uint32_t acak = 7;
  for (int putaran = 0; putaran < 20; ++putaran) {
    GambarUji b = a;
    int n = 1 + putaran * 3;
    for (int i = 0; i < n; ++i) {
      // A fixed linear congruential sequence, so every run scatters the same pixels, 1 + 3 x round
      // of them.
      acak = acak * 1103515245u + 12345u;
      int x = static_cast<int>((acak >> 8) % 1000);
      int y = static_cast<int>((acak >> 4) % 300);
      b.titik(x, y, acak);
    }
    PetaUbah p = petaUbah(a.span(), b.span(), 1000, 300);
    GridPetak g = gridPetak(1000, 300);
    // Brute force: a tile is changed when any pixel's colour differs.
    for (int t = 0; t < g.jumlah(); ++t) {
      Kotak k = kotakKe(t, g.kolom, 1000, 300);
      bool beda = false;
      for (int y = k.atas; y < k.bawah && !beda; ++y)
        for (int x = k.kiri; x < k.kanan; ++x) beda = beda || a.rgb(x, y) != b.rgb(x, y);
      ASSERT_EQ(p[static_cast<std::size_t>(t)], beda ? 1 : 0) << putaran << " tile " << t;
    }
  }
}

TEST(TabelWarna, BatasPencarianHashDanKosongkan) {
  EXPECT_EQ(TabelWarna::hash(0), 0u);
  // The expected values are the top 10 bits of the 32-bit product, a slot from 0 to 1023.
  EXPECT_EQ(TabelWarna::hash(1), 0x9E3779B1u >> 22);
  EXPECT_EQ(TabelWarna::hash(0xFFFFFF), (0xFFFFFFu * 0x9E3779B1u) >> 22);
  TabelWarna t;
  // Keys that collide probe forward; 1023 wraps to 0.
  std::vector<std::uint32_t> kunci;
  // Searches upwards from key 0 for the first three keys that hash to the last slot.
  for (std::uint32_t k = 0; kunci.size() < 3; ++k) {
    if (TabelWarna::hash(k) == 1023) kunci.push_back(k);
  }
  for (auto k : kunci) EXPECT_TRUE(t.tambah(k, 10));
  EXPECT_EQ(t.cari(kunci[0]), 1023);
  EXPECT_EQ(t.cari(kunci[1]), 0);
  EXPECT_EQ(t.cari(kunci[2]), 1);
  // With a limit of 3 and three keys stored, a stored key still has its count raised (slot 0 now
  // holds 2). The new key 12345 is refused and not stored.
  EXPECT_TRUE(t.tambah(kunci[1], 3));  // known key counts even at the limit
  EXPECT_EQ(t.jumlah[0], 2);
  EXPECT_FALSE(t.tambah(12345, 3));
  EXPECT_EQ(t.cari(12345), -1);
  // daftar lists the used slots in the order they were taken.
  EXPECT_EQ(t.daftar, (std::vector<std::uint16_t>{1023, 0, 1}));
  // Emptying clears the slot list, the keys and the counts alike.
  t.kosongkan();
  EXPECT_TRUE(t.daftar.empty());
  EXPECT_EQ(t.cari(kunci[0]), -1);
  EXPECT_EQ(t.jumlah[0], 0);
}

TEST(Golongkan, GolonganDanBatasDelapanPuluhPersen) {
  TabelWarna t;
  GambarUji g(64, 32, 0x112233);
  // One colour throughout gives a solid tile carrying that colour's key.
  EXPECT_EQ(golongkan(g.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasPolos);
  EXPECT_EQ(golongkan(g.span(), 64, {0, 0, 64, 32}, false, t).warna, 0x112233u);
  // Four colours on 1639 of 2048 pixels (80 % is 1638.4), 100 others share the rest.
  GambarUji p(64, 32);
  auto batas = [&](int empat) {
    int i = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x, ++i) {
        std::uint32_t c = i < empat ? static_cast<std::uint32_t>(i % 4)
                                    : 0x100000u + static_cast<std::uint32_t>(i % 100);
        p.titik(x, y, c);
      }
  };
  // Exactly 80 %: 1638.4 is not whole, so use a 40 x 32 tile (1280 px, 80 % = 1024).
  GambarUji q(40, 32);
  auto batas40 = [&](int empat) {
    int i = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 40; ++x, ++i)
        q.titik(x, y,
                i < empat ? static_cast<std::uint32_t>(i % 4)
                          : 0x100000u + static_cast<std::uint32_t>(i % 100));
  };
  // 104 colours in all, below the colour limit, so only the share decides. 1024 of 1280, exactly
  // 80 %, is still palette, so the bound is inclusive.
  batas40(1024);
  EXPECT_EQ(golongkan(q.span(), 40, {0, 0, 40, 32}, false, t).kelas, kKelasPalet);
  batas40(1023);
  EXPECT_EQ(golongkan(q.span(), 40, {0, 0, 40, 32}, false, t).kelas, kKelasFoto);
  // 1639 is the first whole count above 1638.4 on 2048 pixels.
  batas(1639);
  EXPECT_EQ(golongkan(p.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasPalet);
  batas(1638);
  EXPECT_EQ(golongkan(p.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasFoto);
  // 128 colours with a dominant one is palette; a 129th colour makes it photo.
  GambarUji w(64, 32, 0);
  // 127 colours on the top two rows plus the black fill make 128, with black holding most pixels.
  w.warnaWarni({0, 0, 64, 2}, 127, 0x400000);
  EXPECT_EQ(golongkan(w.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasPalet);
  w.titik(0, 5, 0x777777);
  EXPECT_EQ(golongkan(w.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasFoto);
  GambarUji v(64, 32, 0);
  v.warnaWarni({0, 0, 64, 3}, 129, 0x400000);
  // A photo result carries colour 0.
  EXPECT_EQ(golongkan(v.span(), 64, {0, 0, 64, 32}, false, t), (Golongan{kKelasFoto, 0}));
}

TEST(Golongkan, KunciAbuMenyatukanLumaSama) {
  TabelWarna t;
  // (0, 0, 255) and (0, 50, 0): luma 29 both ((114*255)/1000 = 29, (587*50)/1000 = 29).
  GambarUji p(64, 32, 0x0000FF);
  p.isi({0, 0, 32, 32}, 0x003200);
  // Without grey keys the two halves are two colours, hence palette. With grey keys both halves
  // share one key, hence solid.
  EXPECT_EQ(golongkan(p.span(), 64, {0, 0, 64, 32}, false, t).kelas, kKelasPalet);
  Golongan g = golongkan(p.span(), 64, {0, 0, 64, 32}, true, t);
  EXPECT_EQ(g.kelas, kKelasPolos);
  EXPECT_EQ(g.warna, 29u * 0x010101u);
}

// A picture of cols x rows tiles, every tile flagged changed.
struct Adegan {
  int kolom, baris;
  GambarUji p;
  PetaUbah peta;
  Adegan(int c, int r) : kolom(c), baris(r), p(c * 64, r * 32, 0x101010) {
    peta.assign(static_cast<std::size_t>(c * r), 1);
  }
  // Paints 2048 colours over the tile, far beyond a palette, to make a photo tile.
  void foto(int c, int r) { p.warnaWarni(petak(c, r), 2048, 0x200000); }
  void palet(int c, int r) {
    // A white tile with a black 16 x 6 rectangle: two colours, planned as palette.
    p.isi(petak(c, r), 0xFFFFFF);
    p.isi({c * 64 + 4, r * 32 + 4, c * 64 + 20, r * 32 + 10}, 0x000000);
  }
  std::vector<RencanaKotak> rencana(bool abu = false) {
    return rencanakan(p.span(), p.lebar, p.tinggi, peta, abu);
  }
  std::vector<RencanaKotak> kelas(int k) {
    std::vector<RencanaKotak> out;
    for (auto& b : rencana())
      if (b.kelas == k) out.push_back(b);
    return out;
  }
};

TEST(Rencanakan, WilayahFotoBersatuMelewatiCelahEmpat) {
  Adegan a(12, 10);
  // Columns 2 and 6 are 4 apart, at the gap limit, so one region spans columns 2 to 6 and rows 1
  // to 3: {128, 32, 448, 128}.
  a.foto(2, 1);
  a.foto(6, 3);
  auto foto = a.kelas(kKelasFoto);
  ASSERT_EQ(foto.size(), 1u);
  EXPECT_EQ(foto[0].r, (Kotak{128, 32, 7 * 64, 4 * 32}));

  Adegan b(12, 10);
  b.foto(2, 1);
  // Column 7 is 5 apart from column 2, so the two tiles give separate regions.
  b.foto(7, 3);
  b.foto(3, 9);  // second band
  auto bf = b.rencana();
  ASSERT_GE(bf.size(), 3u);
  // Photo regions come first, band by band, followed only by exact boxes.
  EXPECT_EQ(bf[0].r, petak(2, 1));
  EXPECT_EQ(bf[1].r, petak(7, 3));
  EXPECT_EQ(bf[2].r, petak(3, 9));
  EXPECT_EQ(bf[2].kelas, kKelasFoto);
  for (std::size_t i = 3; i < bf.size(); ++i) EXPECT_NE(bf[i].kelas, kKelasFoto);
}

TEST(Rencanakan, DeretPaletBerhentiDiDelapanPetak) {
  Adegan a(12, 1);
  // Ten palette tiles in columns 1 to 10 split after eight: columns 1 to 8, then 9 to 10.
  for (int c = 1; c < 11; ++c) a.palet(c, 0);
  auto p = a.kelas(kKelasPalet);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].r, (Kotak{64, 0, 9 * 64, 32}));
  EXPECT_EQ(p[1].r, (Kotak{9 * 64, 0, 11 * 64, 32}));
  auto s = a.kelas(kKelasPolos);  // the solid tiles on either side
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].warna, 0x101010u);
}

TEST(Rencanakan, GabunganTegakBerhentiDi256Dan128Piksel) {
  Adegan a(1, 9);
  // Nine solid tiles stack to 256 pixels (8 tiles), then a new box holds the ninth.
  auto s = a.rencana();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].r, (Kotak{0, 0, 64, 256}));
  EXPECT_EQ(s[1].r, (Kotak{0, 256, 64, 288}));

  Adegan b(1, 9);
  for (int r = 0; r < 9; ++r) b.palet(0, r);
  // Palette boxes stop at 128 pixels, i.e. 4 tiles: 4 + 4 + 1.
  auto p = b.rencana();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].r.tinggi(), 128);
  EXPECT_EQ(p[1].r.tinggi(), 128);
  EXPECT_EQ(p[2].r, (Kotak{0, 256, 64, 288}));

  Adegan c(1, 5);
  c.peta[2] = 0;  // the middle tile changed back
  auto u = c.rencana();
  // The unflagged tile plans nothing and breaks the merge: boxes end at 64 and restart at 96.
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[0].r, (Kotak{0, 0, 64, 64}));
  EXPECT_EQ(u[1].r, (Kotak{0, 96, 64, 160}));
}

TEST(Rencanakan, TepiDipotongDanPetakTetapTidakDirencanakan) {
  GambarUji p(100, 40, 0x123456);
  // The 100 x 40 picture has a 2 x 2 grid, with column 1 36 wide and row 1 8 high. Flags 1 and 3
  // mark column 1 of both rows.
  PetaUbah peta{0, 1, 0, 1};
  auto r = rencanakan(p.span(), 100, 40, peta, false);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].r, (Kotak{64, 0, 100, 40}));  // merged over the cut last row
  EXPECT_EQ(r[0].warna, 0x123456u);
  EXPECT_TRUE(rencanakan(p.span(), 100, 40, PetaUbah(4, 0), false).empty());
  EXPECT_TRUE(rencanakan(p.span(), 100, 41, peta, false).empty());  // picture too small
  PetaUbah besar(40, 1);  // a map longer than the grid plans only the picture's tiles
  // 40 entries on 2 columns give 20 rows, capped at the grid's 2. The four like solid tiles merge
  // into one box.
  EXPECT_EQ(rencanakan(p.span(), 100, 40, besar, false).size(), 1u);
}

TEST(KolamKerja, MenjalankanSetiapKerjaDanPanggilanBersarang) {
  KolamKerja kolam(2);
  EXPECT_EQ(kolam.ukuran(), 2u);
  std::vector<std::atomic<int>> hit(1000);
  kolam.jalankan(hit.size(), [&](std::size_t i) { hit[i].fetch_add(1); });
  for (auto& h : hit) EXPECT_EQ(h.load(), 1);
  std::atomic<int> total{0};
  // Jobs that call jalankan on the same pool still finish: 4 outer x 50 inner = 200.
  kolam.jalankan(
      4, [&](std::size_t) { kolam.jalankan(50, [&](std::size_t) { total.fetch_add(1); }); });
  EXPECT_EQ(total.load(), 200);
  kolam.jalankan(0, [&](std::size_t) { total.fetch_add(1); });
  EXPECT_EQ(total.load(), 200);
  // Two callers at once: every job of each runs, never more than two jobs at a time.
  std::atomic<int> jalan{0}, puncak{0}, selesai{0};
  auto kerja = [&](std::size_t) {
    int j = jalan.fetch_add(1) + 1;
    // Raises puncak to j unless a higher value is already there. A failed compare_exchange_weak
    // reloads p, and the loop tries again.
    for (int p = puncak.load(); j > p && !puncak.compare_exchange_weak(p, j);) {
    }
    // Yields so jobs of the two callers get a chance to overlap before this one ends.
    std::this_thread::yield();
    jalan.fetch_sub(1);
    selesai.fetch_add(1);
  };
  std::thread lain([&] { kolam.jalankan(300, kerja); });
  kolam.jalankan(300, kerja);
  lain.join();
  EXPECT_EQ(selesai.load(), 600);
  // The peak of jobs running at once, across both callers, stays within the pool size of 2.
  EXPECT_LE(puncak.load(), 2);
  EXPECT_GE(kolamKerja().ukuran(), 1u);
}

}  // namespace
}  // namespace kavra
