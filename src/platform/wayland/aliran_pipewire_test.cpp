#include "platform/wayland/aliran_pipewire.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>

#include <spa/param/video/raw.h>

#include "bantu/pipewire_uji.h"
#include "bantu/tunggu_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// A picture whose every pixel differs from its neighbours, with `benih` making pictures differ.
std::vector<std::uint8_t> pola(int w, int h, int benih) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = &p[(static_cast<std::size_t>(y) * w + x) * 4];
      q[0] = static_cast<std::uint8_t>(x * 13 + benih);
      q[1] = static_cast<std::uint8_t>(y * 29 + benih * 3);
      q[2] = static_cast<std::uint8_t>(x * y + 7 * benih);
      q[3] = static_cast<std::uint8_t>(0x40 + x + y);
    }
  }
  return p;
}

// What a take must give for `bgra` sent in `format`: formats without alpha read as opaque.
std::vector<std::uint8_t> harapan(std::vector<std::uint8_t> bgra, std::uint32_t format) {
  if (format == SPA_VIDEO_FORMAT_BGRx || format == SPA_VIDEO_FORMAT_RGBx) {
    for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 0xFF;
  }
  return bgra;
}

// Copies rectangle `k` of `dari` into `ke` (both `w` pixels wide).
void salinKotak(const std::vector<std::uint8_t>& dari, std::vector<std::uint8_t>& ke, int w,
                KotakAsli k) {
  for (int y = k.y; y < k.y + k.h; ++y) {
    std::memcpy(&ke[(static_cast<std::size_t>(y) * w + k.x) * 4],
                &dari[(static_cast<std::size_t>(y) * w + k.x) * 4],
                static_cast<std::size_t>(k.w) * 4);
  }
}

// The first buffers after a link is made or renegotiated may reach no one (the consumer's side
// is not running yet): sends empty buffers until the stream has seen one.
bool hangatkan(ProdusenPipeWireUji& p, AliranPipeWire& a) {
  const std::uint64_t awal = a.jumlahBukanGambar();
  return tungguSampai(
      [&] {
        if (a.jumlahBukanGambar() > awal) return true;
        return p.kirim({{}, true}, 200ms) &&
               tungguSampai([&] { return a.jumlahBukanGambar() > awal; }, 200ms);
      },
      20s);
}

auto tupel(const std::vector<KotakAsli>& v) {
  std::vector<std::tuple<int, int, int, int>> t;
  for (const KotakAsli& k : v) t.emplace_back(k.x, k.y, k.w, k.h);
  return t;
}

class AliranPipeWireUji : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { daemon_ = PipeWireUji::mulai(alasan_); }
  static void TearDownTestSuite() { daemon_.reset(); }
  void SetUp() override {
    if (!daemon_) GTEST_SKIP() << "PipeWire untuk uji tidak tersedia: " << alasan_;
  }

  // A source of `f` and a stream of it.
  void buka(FormatUji f) {
    aliran_.reset();
    produsen_.reset();
    std::string g;
    produsen_ = ProdusenPipeWireUji::buat(daemon_->sambung(), f, g);
    ASSERT_TRUE(produsen_) << g;
    auto a =
        AliranPipeWire::buka(daemon_->sambung(), produsen_->node(), PengaturanAliranPipeWire{20s});
    ASSERT_TRUE(a) << a.error().teks;
    aliran_ = std::move(*a);
    ASSERT_TRUE(hangatkan(*produsen_, *aliran_));
  }
  bool tungguGambar(std::uint64_t n) {
    const bool ok = tungguSampai([&] { return aliran_->jumlahGambar() >= n; }, 10s);
    if (!ok)
      ADD_FAILURE() << "gambar " << aliran_->jumlahGambar() << " bukan "
                    << aliran_->jumlahBukanGambar();
    return ok;
  }
  bool tungguBukan(std::uint64_t n) {
    return tungguSampai([&] { return aliran_->jumlahBukanGambar() >= n; }, 10s);
  }
  int ambil(std::vector<std::uint8_t>& ke, int w, int h, bool sebagian = false) {
    ke.resize(static_cast<std::size_t>(w) * h * 4);
    return aliran_->ambilUbah(ke, w, h, sebagian, ubah_);
  }

  static inline std::unique_ptr<PipeWireUji> daemon_;
  static inline std::string alasan_;
  std::unique_ptr<ProdusenPipeWireUji> produsen_;
  std::unique_ptr<AliranPipeWire> aliran_;
  std::vector<KotakAsli> ubah_;
};

TEST_F(AliranPipeWireUji, SetiapFormatTibaTepatMenurutStrideDanOffset) {
  struct Kasus {
    std::uint32_t format;
    int strideLebih, offset;
  };
  const int w = 7, h = 5;
  for (const Kasus& k :
       {Kasus{SPA_VIDEO_FORMAT_BGRx, 12, 0}, Kasus{SPA_VIDEO_FORMAT_BGRA, 0, 0},
        Kasus{SPA_VIDEO_FORMAT_RGBx, 4, 64}, Kasus{SPA_VIDEO_FORMAT_RGBA, 36, 8}}) {
    SCOPED_TRACE(testing::Message() << "format " << k.format << " stride +" << k.strideLebih
                                    << " offset " << k.offset);
    buka({k.format, w, h, w * 4 + k.strideLebih, k.offset});
    const std::uint64_t bukan = aliran_->jumlahBukanGambar();
    const auto gambar = pola(w, h, static_cast<int>(k.format));
    ASSERT_TRUE(produsen_->kirim({gambar}));
    ASSERT_TRUE(tungguGambar(1));
    int lw = 0, lh = 0;
    aliran_->ukuran(lw, lh);
    EXPECT_EQ(std::make_pair(lw, lh), std::make_pair(w, h));
    std::vector<std::uint8_t> hasil;
    ASSERT_EQ(ambil(hasil, w, h), 1);
    EXPECT_EQ(hasil, harapan(gambar, k.format));
    EXPECT_EQ(tupel(ubah_), tupel({{0, 0, w, h}}));
    // A still stream: nothing new, at once.
    EXPECT_EQ(ambil(hasil, w, h), 0);
    EXPECT_EQ(aliran_->jumlahBukanGambar(), bukan);
    EXPECT_FALSE(aliran_->putus());
    EXPECT_GT(aliran_->waktuCpu().count(), 0);
  }
}

TEST_F(AliranPipeWireUji, YangTerbaruMenangSaatBeberapaMengantre) {
  const int w = 16, h = 8;
  ASSERT_NO_FATAL_FAILURE(buka({SPA_VIDEO_FORMAT_BGRA, w, h, w * 4}));
  std::atomic<int> panggilan{0};
  std::atomic<bool> lepas{false}, keluar{false};
  // The first notice holds PipeWire's thread, so the next buffers queue up behind it.
  aliran_->pemberitahu([&] {
    if (panggilan.fetch_add(1) == 0) tungguSampai([&] { return lepas.load(); }, 10s);
    keluar = true;
  });
  const auto a = pola(w, h, 1);
  ASSERT_TRUE(produsen_->kirim({a}));
  ASSERT_TRUE(tungguSampai([&] { return panggilan.load() == 1; }, 10s));
  std::vector<std::uint8_t> hasil;
  ASSERT_EQ(ambil(hasil, w, h), 1);
  const std::vector<KotakAsli> kotak = {{0, 0, 2, 2}, {5, 3, 4, 1}, {14, 6, 2, 2}};
  for (int i = 0; i < 3; ++i) {
    const auto& k = kotak[static_cast<std::size_t>(i)];
    ASSERT_TRUE(produsen_->kirim({pola(w, h, 2 + i), false, false, {}, {{k.x, k.y, k.w, k.h}}}));
  }
  // Removing the notice returns only after the running one has finished.
  std::atomic<bool> melepas{false}, sudahKeluar{false};
  std::thread t([&] {
    melepas = true;
    aliran_->pemberitahu(nullptr);
    sudahKeluar = keluar.load();
  });
  ASSERT_TRUE(tungguSampai([&] { return melepas.load(); }, 10s));
  std::this_thread::sleep_for(20ms);  // let it reach the wait
  lepas = true;
  t.join();
  EXPECT_TRUE(sudahKeluar);
  ASSERT_TRUE(tungguGambar(2));
  // Only the newest was converted, and the damage of those skipped still counts.
  ASSERT_EQ(ambil(hasil, w, h, true), 1);
  EXPECT_EQ(aliran_->jumlahGambar(), 2u);
  EXPECT_EQ(tupel(ubah_), tupel(kotak));
  auto maksud = a;
  for (const KotakAsli& k : kotak) salinKotak(pola(w, h, 4), maksud, w, k);
  EXPECT_EQ(hasil, maksud);
  aliran_->pemberitahu(nullptr);
}

TEST_F(AliranPipeWireUji, BufferRusakAtauKosongBukanGambarTetapiKursorBergerak) {
  const int w = 8, h = 4;
  ASSERT_NO_FATAL_FAILURE(buka({SPA_VIDEO_FORMAT_BGRA, w, h, w * 4}));
  std::atomic<int> panggilan{0};
  aliran_->pemberitahu([&] { panggilan++; });
  const auto a = pola(w, h, 1), b = pola(w, h, 2);
  ASSERT_TRUE(produsen_->kirim({a, false, false, KursorUji{1, 2}}));
  ASSERT_TRUE(tungguGambar(1));
  std::vector<std::uint8_t> hasil;
  ASSERT_EQ(ambil(hasil, w, h), 1);

  struct Kasus {
    const char* nama;
    BingkaiUji bingkai;
  };
  const Kasus kasus[] = {
      {"hanya kursor: kosong, chunk rusak", {{}, false, true, KursorUji{3, 1}}},
      {"header rusak dengan gambar", {b, true, false, KursorUji{4, 2}}},
      {"chunk rusak dengan gambar", {b, false, true, KursorUji{5, 3}}},
      {"kosong tanpa tanda", {{}, false, false, KursorUji{6, 0}}},
      {"stride melewati buffer", {b, false, false, KursorUji{7, 1}, {}, 1 << 20}},
  };
  std::uint64_t bukan = aliran_->jumlahBukanGambar();
  for (const Kasus& k : kasus) {
    SCOPED_TRACE(k.nama);
    const int sebelum = panggilan.load();
    ASSERT_TRUE(produsen_->kirim(k.bingkai));
    ASSERT_TRUE(tungguBukan(++bukan));
    ASSERT_TRUE(tungguSampai([&] { return panggilan.load() > sebelum; }, 10s));
    EXPECT_EQ(ambil(hasil, w, h), 0);
    const auto c = aliran_->kursor();
    ASSERT_TRUE(c);
    EXPECT_EQ(std::make_pair(c->x, c->y), std::make_pair(k.bingkai.kursor->x, k.bingkai.kursor->y));
    EXPECT_TRUE(c->terlihat);
  }
  EXPECT_EQ(aliran_->jumlahGambar(), 1u);

  // An empty bitmap hides the cursor; a bitmap shows it again with its shape.
  KursorUji sembunyi{7, 2, true};
  ASSERT_TRUE(produsen_->kirim({{}, true, false, sembunyi}));
  ASSERT_TRUE(tungguBukan(++bukan));
  ASSERT_TRUE(aliran_->kursor());
  EXPECT_FALSE(aliran_->kursor()->terlihat);
  KursorUji bentuk{2, 3, true, 2, 1, 1, 0, {10, 20, 30, 255, 40, 50, 60, 0}};  // R G B A
  ASSERT_TRUE(produsen_->kirim({{}, true, false, bentuk}));
  ASSERT_TRUE(tungguBukan(++bukan));
  const auto c = aliran_->kursor();
  ASSERT_TRUE(c && c->bentuk);
  EXPECT_TRUE(c->terlihat);
  EXPECT_EQ(std::make_tuple(c->x, c->y, c->bentuk->lebar, c->bentuk->tinggi, c->bentuk->hotX,
                            c->bentuk->hotY),
            std::make_tuple(2, 3, 2, 1, 1, 0));
  EXPECT_EQ(c->bentuk->bgra, (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 0}));

  // The picture is still the first one; the next real picture comes through.
  ASSERT_TRUE(produsen_->kirim({b}));
  ASSERT_TRUE(tungguGambar(2));
  ASSERT_EQ(ambil(hasil, w, h), 1);
  EXPECT_EQ(hasil, b);
  aliran_->pemberitahu(nullptr);
}

TEST_F(AliranPipeWireUji, DamageMembuatAmbilSebagianMenulisHanyaKotaknya) {
  const int w = 20, h = 10;
  ASSERT_NO_FATAL_FAILURE(buka({SPA_VIDEO_FORMAT_BGRx, w, h, w * 4 + 8}));
  const auto dasar = pola(w, h, 1);
  ASSERT_TRUE(produsen_->kirim({dasar}));
  ASSERT_TRUE(tungguGambar(1));
  std::vector<std::uint8_t> layar;         // what the caller holds between takes
  ASSERT_EQ(ambil(layar, w, h, true), 1);  // the first take is whole even when partial
  EXPECT_EQ(tupel(ubah_), tupel({{0, 0, w, h}}));

  // The source changes more than it reports: only the reported (clipped) areas are written.
  auto baru = pola(w, h, 9);
  ASSERT_TRUE(produsen_->kirim({baru, false, false, {}, {{2, 1, 3, 2}, {15, 7, 10, 10}}}));
  ASSERT_TRUE(tungguGambar(2));
  auto maksud = harapan(dasar, SPA_VIDEO_FORMAT_BGRx);
  salinKotak(harapan(baru, SPA_VIDEO_FORMAT_BGRx), maksud, w, {2, 1, 3, 2});
  salinKotak(harapan(baru, SPA_VIDEO_FORMAT_BGRx), maksud, w, {15, 7, 5, 3});
  ASSERT_EQ(ambil(layar, w, h, true), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{2, 1, 3, 2}, {15, 7, 5, 3}}));
  EXPECT_EQ(layar, maksud);

  // Damage of every picture since the last take counts, not only the newest one's.
  const auto c = pola(w, h, 20), d = pola(w, h, 21);
  // Each reaches the stream before the next is sent: two that arrive together are drained into
  // one picture, which counts once.
  ASSERT_TRUE(produsen_->kirim({c, false, false, {}, {{0, 0, 2, 2}}}));
  ASSERT_TRUE(tungguGambar(3));
  ASSERT_TRUE(produsen_->kirim({d, false, false, {}, {{10, 5, 1, 1}}}));
  ASSERT_TRUE(tungguGambar(4));
  salinKotak(harapan(d, SPA_VIDEO_FORMAT_BGRx), maksud, w, {0, 0, 2, 2});
  salinKotak(harapan(d, SPA_VIDEO_FORMAT_BGRx), maksud, w, {10, 5, 1, 1});
  ASSERT_EQ(ambil(layar, w, h, true), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{0, 0, 2, 2}, {10, 5, 1, 1}}));
  EXPECT_EQ(layar, maksud);

  // Many rectangles become their bounding box, which covers them all.
  const auto g = pola(w, h, 40);
  std::vector<DamageUji> banyak1, banyak2;
  for (int i = 0; i < 9; ++i) {
    banyak1.push_back({1 + i, 2, 1, 1});
    banyak2.push_back({3, 1 + i % 8, 2, 1});
  }
  ASSERT_TRUE(produsen_->kirim({g, false, false, {}, banyak1}));
  ASSERT_TRUE(tungguGambar(5));
  ASSERT_TRUE(produsen_->kirim({g, false, false, {}, banyak2}));
  ASSERT_TRUE(tungguGambar(6));
  salinKotak(harapan(g, SPA_VIDEO_FORMAT_BGRx), maksud, w, {1, 1, 9, 8});
  ASSERT_EQ(ambil(layar, w, h, true), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{1, 1, 9, 8}}));
  EXPECT_EQ(layar, maksud);

  // Without damage the whole picture changed; a whole take writes everything too.
  const auto e = pola(w, h, 30), f = pola(w, h, 31);
  ASSERT_TRUE(produsen_->kirim({e}));
  ASSERT_TRUE(tungguGambar(7));
  ASSERT_EQ(ambil(layar, w, h, true), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{0, 0, w, h}}));
  EXPECT_EQ(layar, harapan(e, SPA_VIDEO_FORMAT_BGRx));
  ASSERT_TRUE(produsen_->kirim({f, false, false, {}, {{1, 1, 1, 1}}}));
  ASSERT_TRUE(tungguGambar(8));
  ASSERT_EQ(ambil(layar, w, h, false), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{0, 0, w, h}}));
  EXPECT_EQ(layar, harapan(f, SPA_VIDEO_FORMAT_BGRx));
}

TEST_F(AliranPipeWireUji, UkuranBaruMenolakAmbilLamaSampaiGambarBaruTiba) {
  ASSERT_NO_FATAL_FAILURE(buka({SPA_VIDEO_FORMAT_RGBx, 8, 6, 32}));
  ASSERT_TRUE(produsen_->kirim({pola(8, 6, 1)}));
  ASSERT_TRUE(tungguGambar(1));
  std::vector<std::uint8_t> hasil;
  ASSERT_EQ(ambil(hasil, 8, 6), 1);
  std::atomic<int> panggilan{0};
  aliran_->pemberitahu([&] { panggilan++; });

  ASSERT_TRUE(produsen_->ubahUkuran(12, 4, 12 * 4 + 16));
  ASSERT_TRUE(tungguSampai(
      [&] {
        int w = 0, h = 0;
        aliran_->ukuran(w, h);
        return w == 12 && h == 4;
      },
      10s));
  EXPECT_TRUE(tungguSampai([&] { return panggilan.load() >= 1; }, 10s));
  EXPECT_EQ(ambil(hasil, 8, 6), -1);   // the old size
  EXPECT_EQ(ambil(hasil, 12, 4), -1);  // no picture of the new size yet
  ASSERT_TRUE(hangatkan(*produsen_, *aliran_));

  const auto baru = pola(12, 4, 5);
  ASSERT_TRUE(produsen_->kirim({baru, false, false, {}, {{0, 0, 1, 1}}}));
  ASSERT_TRUE(tungguGambar(2));
  ASSERT_EQ(ambil(hasil, 12, 4, true), 1);
  EXPECT_EQ(tupel(ubah_), tupel({{0, 0, 12, 4}}));  // whole: the caller's picture is stale
  EXPECT_EQ(hasil, harapan(baru, SPA_VIDEO_FORMAT_RGBx));
  aliran_->pemberitahu(nullptr);
}

TEST_F(AliranPipeWireUji, SumberHilangMemutusAliran) {
  ASSERT_NO_FATAL_FAILURE(buka({SPA_VIDEO_FORMAT_BGRx, 4, 4, 16}));
  ASSERT_TRUE(produsen_->kirim({pola(4, 4, 1)}));
  ASSERT_TRUE(tungguGambar(1));
  std::atomic<int> panggilan{0};
  aliran_->pemberitahu([&] { panggilan++; });
  produsen_->tutup();
  ASSERT_TRUE(tungguSampai([&] { return aliran_->putus().has_value(); }, 10s));
  EXPECT_FALSE(aliran_->putus()->empty());
  EXPECT_TRUE(tungguSampai([&] { return panggilan.load() >= 1; }, 10s));
  std::vector<std::uint8_t> hasil;
  EXPECT_EQ(ambil(hasil, 4, 4), -1);  // even the picture not taken yet
  aliran_->pemberitahu(nullptr);
}

TEST_F(AliranPipeWireUji, BukaGagalDenganAlasanDanMenutupFd) {
  // Nothing answers on the other end: the wait for the format ends at its limit.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const auto awal = std::chrono::steady_clock::now();
  auto a = AliranPipeWire::buka(sv[0], 42, PengaturanAliranPipeWire{300ms});
  ASSERT_FALSE(a);
  EXPECT_LT(std::chrono::steady_clock::now() - awal, 5s);
  EXPECT_NE(a.error().teks.find("300 ms"), std::string::npos) << a.error().teks;
  // Our end was closed: the peer reads to the end.
  char buf[4096];
  bool akhir = false;
  for (int i = 0; i < 100 && !akhir; ++i) {
    pollfd p{sv[1], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    akhir = read(sv[1], buf, sizeof buf) <= 0;
  }
  EXPECT_TRUE(akhir);
  close(sv[1]);

  // A node that does not exist never agrees a format either.
  auto b = AliranPipeWire::buka(daemon_->sambung(), 999999, PengaturanAliranPipeWire{500ms});
  ASSERT_FALSE(b);
  EXPECT_FALSE(b.error().teks.empty());

  // A source with DMA-BUF only agrees the format, then no buffers come.
  FormatUji dma{SPA_VIDEO_FORMAT_BGRx, 4, 4, 16};
  dma.hanyaDmaBuf = true;
  std::string g;
  produsen_ = ProdusenPipeWireUji::buat(daemon_->sambung(), dma, g);
  ASSERT_TRUE(produsen_) << g;
  auto c =
      AliranPipeWire::buka(daemon_->sambung(), produsen_->node(), PengaturanAliranPipeWire{1000ms});
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().teks.find("DMA-BUF"), std::string::npos) << c.error().teks;
}

TEST(AliranPipeWireMatiUji, PipeWireMatiMemutusAliran) {
  std::string alasan;
  auto daemon = PipeWireUji::mulai(alasan);
  if (!daemon) GTEST_SKIP() << "PipeWire untuk uji tidak tersedia: " << alasan;
  std::string g;
  auto produsen =
      ProdusenPipeWireUji::buat(daemon->sambung(), {SPA_VIDEO_FORMAT_BGRx, 4, 4, 16}, g);
  ASSERT_TRUE(produsen) << g;
  auto a = AliranPipeWire::buka(daemon->sambung(), produsen->node(), PengaturanAliranPipeWire{20s});
  ASSERT_TRUE(a) << a.error().teks;
  auto& aliran = *a;
  ASSERT_TRUE(hangatkan(*produsen, *aliran));
  ASSERT_TRUE(produsen->kirim({pola(4, 4, 1)}));
  ASSERT_TRUE(tungguSampai([&] { return aliran->jumlahGambar() == 1; }, 10s));
  daemon->bunuh();
  ASSERT_TRUE(tungguSampai([&] { return aliran->putus().has_value(); }, 10s));
  std::vector<std::uint8_t> hasil(64);
  std::vector<KotakAsli> ubah;
  EXPECT_EQ(aliran->ambilUbah(hasil, 4, 4, false, ubah), -1);
}

}  // namespace
}  // namespace kavra
