// Capture, permissions and the clipboard through the seam, with and without a backend.
#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "bantu/platform_terpasang_uji.h"

namespace kavra {
namespace {

// With neither a platform nor a clipboard installed, queries answer empty or zero: the display
// count is 0 with the main index reset from 7 to 0, and the cursor is reset from 9,9 to 0,0. Start
// answers 1, take answers -1 and setters answer false. The input calls only have to return, and
// the platform texts still answer.
TEST(TanpaPlatform, SetiapOperasiMenjawabTidakTersedia) {
  pasangPlatform(nullptr);
  pasangPapan(nullptr);
  std::array<int, 16> w{}, h{};
  int utama = 7;
  EXPECT_EQ(kv_daftar_monitor(w, h, utama), 0);
  EXPECT_EQ(utama, 0);
  int lebar = -1, tinggi = -1;
  EXPECT_EQ(kv_tangkap_mulai(0, lebar, tinggi), 1);
  std::vector<std::uint8_t> buf(16);
  EXPECT_EQ(kv_tangkap_ambil(buf, 2, 2), -1);
  kv_tangkap_henti();
  EXPECT_EQ(kv_izin_layar(), 0);
  EXPECT_EQ(kv_izin_akses(), 0);
  kv_minta_izin();
  kv_mouse(1, 5, 5, 0);
  kv_mouse(2, 5, 5, 0);
  kv_roda(120);
  kv_tombol(65, 0);
  kv_kombinasi_paksa_keluar();
  int x = 9, y = 9;
  kv_kursor_posisi(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(kv_papan_nomor(), 0);
  EXPECT_EQ(kv_papan_baca(), std::nullopt);
  EXPECT_EQ(kv_papan_file_baca(), std::nullopt);
  EXPECT_FALSE(kv_papan_atur("x"));
  EXPECT_FALSE(kv_papan_file_atur({"/x"}));
  // A zero paste pause keeps the failing paste quick. The empty settings passed afterwards put the
  // injection settings back before aturUlangSuntik resets the rest.
  PengaturanSuntik cepat;
  cepat.jedaTempel = std::chrono::microseconds(0);
  aturPengaturanSuntik(cepat);
  EXPECT_FALSE(kv_tempel("x")) << "no clipboard: nothing pasted";
  aturPengaturanSuntik({});
  EXPECT_EQ(teksPlatform().nama, "Linux");
  aturUlangSuntik();
}

class TangkapUji : public PlatformTerpasangUji {
 protected:
  void SetUp() override {
    PlatformTerpasangUji::SetUp();
    // Three displays with main index 1. The second has fractional sides so truncation can be
    // checked, and the third lies left of the origin at x -800.
    uji->aturLayar({{0, 0, 1440, 900}, {1440, 0, 1920.6, 1080.2}, {-800, 0, 800, 600}}, 1);
  }
};

TEST_F(TangkapUji, DaftarLayarDenganUkuranDibulatkanDanIndeksUtama) {
  std::array<int, 16> w{}, h{};
  int utama = -1;
  ASSERT_EQ(kv_daftar_monitor(w, h, utama), 3);
  EXPECT_EQ(utama, 1);
  EXPECT_EQ((std::array{w[0], w[1], w[2]}), (std::array{1440, 1920, 800}));
  EXPECT_EQ((std::array{h[0], h[1], h[2]}), (std::array{900, 1080, 600}));
  // A main display beyond the capacity reads as index 0.
  std::array<int, 1> w1{}, h1{};
  EXPECT_EQ(kv_daftar_monitor(w1, h1, utama), 1);
  EXPECT_EQ(utama, 0);
}

TEST_F(TangkapUji, MulaiMemilihLayarDanMencatatBatasnya) {
  // Indexes 5, -2 and 3 lie outside the three displays and fall back to the main display 1. asalX
  // is the origin the injection state records for the display chosen.
  struct {
    int indeks, dipilih, lebar, tinggi;
    double asalX;
  } kasus[] = {{0, 0, 1440, 900, 0},
               {2, 2, 800, 600, -800},
               {5, 1, 1920, 1080, 1440},
               {-2, 1, 1920, 1080, 1440},
               {3, 1, 1920, 1080, 1440}};
  for (const auto& c : kasus) {
    int lebar = 0, tinggi = 0;
    ASSERT_EQ(kv_tangkap_mulai(c.indeks, lebar, tinggi), 0);
    EXPECT_EQ(uji->indeksTangkap(), c.dipilih) << c.indeks;
    EXPECT_EQ(lebar, c.lebar);
    EXPECT_EQ(tinggi, c.tinggi);
    EXPECT_EQ(keadaanSuntik().batas.x, c.asalX);
  }
  // Later positions land on the display captured last, relative to its origin.
  kv_mouse(1, 3000, -5, 0);
  // The last case captured display 1 (origin 1440, width 1920). So x 3000 is held at the last
  // column 1919, y -5 is held at 0, and the press lands at 1440 + 1919 = 3359, 0.
  EXPECT_EQ(log(), std::vector<std::string>{"tekan kiri 3359,0 k1"});
}

TEST_F(TangkapUji, KegagalanMulaiMenyimpanKodenya) {
  int lebar = 0, tinggi = 0;
  uji->aturHasilMulai(2);
  // A failing start still reports the chosen display's width, 1440, but leaves no capture running.
  EXPECT_EQ(kv_tangkap_mulai(0, lebar, tinggi), 2);
  EXPECT_EQ(lebar, 1440);
  EXPECT_FALSE(uji->berjalan());
  uji->aturHasilMulai(0);
  uji->aturLayar({}, 0);
  // With no displays at all, start answers 1 whatever the forced result.
  EXPECT_EQ(kv_tangkap_mulai(0, lebar, tinggi), 1);
}

TEST_F(TangkapUji, AmbilHanyaMenyimpanGambarTerbaruSekali) {
  // One 4 × 2 display, so a B G R A picture is 4 × 2 × 4 = 32 bytes.
  uji->aturLayar({{0, 0, 4, 2}}, 0);
  int lebar = 0, tinggi = 0;
  ASSERT_EQ(kv_tangkap_mulai(0, lebar, tinggi), 0);
  std::vector<std::uint8_t> tujuan(4 * 2 * 4, 0xEE);
  EXPECT_EQ(kv_tangkap_ambil(tujuan, 4, 2), 0);
  EXPECT_EQ(tujuan, std::vector<std::uint8_t>(32, 0xEE));  // untouched before a picture

  // Two paints before a take: only the second survives, so the take below sees every byte as 2.
  EXPECT_TRUE(uji->lukis(std::vector<std::uint8_t>(32, 1)));
  EXPECT_TRUE(uji->lukis(std::vector<std::uint8_t>(32, 2)));
  EXPECT_FALSE(uji->lukis(std::vector<std::uint8_t>(31, 3)));  // wrong size is dropped
  EXPECT_EQ(kv_tangkap_ambil(tujuan, 4, 2), 1);
  EXPECT_EQ(tujuan, std::vector<std::uint8_t>(32, 2));
  // The same picture is not handed out a second time.
  EXPECT_EQ(kv_tangkap_ambil(tujuan, 4, 2), 0);

  uji->lukis(std::vector<std::uint8_t>(32, 4));
  std::vector<std::uint8_t> kecil(31);
  EXPECT_EQ(kv_tangkap_ambil(kecil, 4, 2), -1);  // a destination too small is refused

  kv_tangkap_henti();
  EXPECT_EQ(kv_tangkap_ambil(tujuan, 4, 2), -1);
  kv_tangkap_henti();  // stopping twice is harmless
}

TEST_F(TangkapUji, PenunjukRelatifTerhadapLayarTertangkap) {
  int lebar = 0, tinggi = 0;
  ASSERT_EQ(kv_tangkap_mulai(1, lebar, tinggi), 0);
  struct {
    double gx, gy;
    int x, y;
  } kasus[] = {{1500, 20, 60, 20}, {1439.5, -0.7, 0, 0}, {1000.2, 10.9, -439, 10}};
  // Pointer positions are relative to display 1's origin 1440, truncated toward zero and not held
  // inside the display. So 1439.5 - 1440 = -0.5 gives 0, -0.7 gives 0, 1000.2 - 1440 = -439.8
  // gives -439, and 10.9 gives 10.
  for (const auto& c : kasus) {
    uji->aturKursor(c.gx, c.gy);
    int x = 0, y = 0;
    kv_kursor_posisi(x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// Permission answers are read from the platform on every call, and each request reaches it, so two
// requests count 2.
TEST_F(PlatformTerpasangUji, IzinDitanyakanSetiapKali) {
  EXPECT_EQ(kv_izin_layar(), 1);
  EXPECT_EQ(kv_izin_akses(), 1);
  uji->aturIzin(false, true);
  EXPECT_EQ(kv_izin_layar(), 0);
  EXPECT_EQ(kv_izin_akses(), 1);
  uji->aturIzin(true, false);
  EXPECT_EQ(kv_izin_layar(), 1);
  EXPECT_EQ(kv_izin_akses(), 0);
  kv_minta_izin();
  kv_minta_izin();
  EXPECT_EQ(uji->jumlahMintaIzin(), 2);
}

// Text and file lists replace each other, and each set advances the change counter by one. Empty
// paths are dropped, and a list of only empty paths reads as no files.
TEST_F(PlatformTerpasangUji, PapanKlipMenghitungPerubahanDanMemisahkanTeksDanFile) {
  const auto awal = kv_papan_nomor();
  kv_papan_atur("halo");
  EXPECT_EQ(kv_papan_nomor(), awal + 1);
  EXPECT_EQ(kv_papan_baca(), "halo");
  EXPECT_EQ(kv_papan_file_baca(), std::nullopt);
  kv_papan_file_atur({"/a", "", "/b c"});
  EXPECT_EQ(kv_papan_nomor(), awal + 2);
  EXPECT_EQ(kv_papan_file_baca(), (std::vector<std::filesystem::path>{"/a", "/b c"}));
  EXPECT_EQ(kv_papan_baca(), std::nullopt);
  kv_papan_file_atur({""});
  EXPECT_EQ(kv_papan_file_baca(), std::nullopt);
}

TEST_F(PlatformTerpasangUji, CatatanBisaDitungguDariTugasLain) {
  // Nothing has been posted yet, so a 1 ms wait for one entry answers false.
  EXPECT_FALSE(uji->tungguCatatan(1, std::chrono::milliseconds(1)));
  // A wheel of -120 posted from another thread shows as -3 lines in the log. The jthread joins
  // when the test ends.
  std::jthread t([] { kv_roda(-120); });
  EXPECT_TRUE(uji->tungguCatatan(1, std::chrono::seconds(10)));
  EXPECT_EQ(log(), std::vector<std::string>{"roda -3"});
}

}  // namespace
}  // namespace kavra
