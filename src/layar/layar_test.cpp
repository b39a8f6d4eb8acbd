// The screen service over a real loopback link: the test plays the session broker and paints the
// uji backend's screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bantu/gambar_uji.h"
#include "bantu/platform_terpasang_uji.h"
#include "bantu/psnr_uji.h"
#include "bantu/video_uji.h"
#include "jaringan/pendengar_tcp.h"
#include "kodek/bingkai.h"
#include "kodek/kanvas.h"
#include "layar/layar.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using uji::GambarUji;

constexpr int kW = 128;
constexpr int kH = 64;

// A uji backend whose takes can be made to deliver nothing at all, and which counts them; its
// injection can be made slow, like a busy desktop's.
class PlatformAmbilUji : public PlatformUji {
 public:
  int tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) override {
    ambil.fetch_add(1);
    if (kosong.load()) return -1;
    return PlatformUji::tangkapAmbil(tujuan, lebar, tinggi);
  }
  void kirimMouse(const MouseAsli& e) override {
    lambat();
    PlatformUji::kirimMouse(e);
  }
  void kirimKunci(const KunciAsli& e) override {
    lambat();
    PlatformUji::kirimKunci(e);
  }
  void lambat() const {
    if (const int us = jedaSuntikUs.load())
      std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
  // Keeps the picture notice, which tests call after painting as a capture would.
  void tangkapPemberitahu(std::function<void()> f) override {
    std::lock_guard l(muBeri);
    beri = std::move(f);
  }
  void beritahu() {
    std::lock_guard l(muBeri);
    if (beri) beri();
  }
  std::atomic<bool> kosong{false};
  std::atomic<int> ambil{0};
  std::mutex muBeri;
  std::function<void()> beri;
  std::atomic<int> jedaSuntikUs{0};
};

PengaturanLayar aturCepat() {
  PengaturanLayar a;
  a.ulangTanpaGambar = 20ms;
  a.tunda = 60ms;
  return a;
}

// As aturCepat, with no refinement and no final refresh: a still screen gets one frame.
PengaturanLayar aturTanpaHalus() {
  PengaturanLayar a = aturCepat();
  a.tunda = 10s;
  a.mutuAkhir = 0;
  return a;
}

// A picture of a few flat colours: every box is solid or palette, so decoding is exact.
GambarUji gambarDatar(int w, int h, std::uint32_t latar) {
  GambarUji p(w, h, latar);
  p.isi({8, 4, w / 2, h / 2}, 0xCC2211);
  p.isi({w / 2, h / 2, w - 3, h - 5}, 0x11EE44);
  for (int x = 0; x < w; x += 3) p.titik(x, h - 2, 0xFFFFFF);
  return p;
}

// True when the canvas has the picture's size and colours (alpha is not compared).
::testing::AssertionResult samaDenganKanvas(Kanvas& k, const GambarUji& p) {
  std::lock_guard l(k.mu);
  if (k.lebar != p.lebar || k.tinggi != p.tinggi) {
    return ::testing::AssertionFailure() << "canvas " << k.lebar << "x" << k.tinggi;
  }
  for (std::size_t i = 0; i < p.data.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (k.piksel[i + c] != p.data[i + c]) {
        return ::testing::AssertionFailure() << "pixel " << i / 4 << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Box codes of one frame message.
std::vector<int> kodeKotak(const Bita& pesan) {
  std::vector<int> kode;
  auto r = PembacaBingkai::buka(pesan.span());
  if (!r) return kode;
  RekamanKotak k;
  while (true) {
    auto ada = r->berikut(k);
    if (!ada || !*ada) break;
    kode.push_back(k.kode);
  }
  return kode;
}

class LayananUji : public PlatformTerpasangUji {
 protected:
  void SetUp() override {
    uji = ambilUji;
    PlatformTerpasangUji::SetUp();
    uji->aturLayar({{0, 0, kW, kH}}, 0);
  }

  void TearDown() override {
    pelukis.request_stop();
    if (pelukis.joinable()) pelukis.join();
    if (broker) broker->tutup();
    if (layanan.joinable()) layanan.join();
    PlatformTerpasangUji::TearDown();
  }

  // Starts the service on its own task and accepts its link.
  void mulai(std::string opsi = "otomatis", PengaturanLayar atur = aturCepat()) {
    auto d = PendengarTcp::dengar("127.0.0.1", 0);
    ASSERT_TRUE(d);
    const std::uint16_t port = (*d)->port();
    layanan = std::jthread([this, port, opsi, atur] {
      auto k = KoneksiTcp::hubungi("127.0.0.1", port, 5000ms);
      hasil = k ? layarLayani(*k, "kunci-uji", opsi, atur) : gagal(k.error());
      if (k) (*k)->tutup();
    });
    auto k = (*d)->terima(Jam::now() + 10s);
    ASSERT_TRUE(k);
    broker = *k;
    baca = std::make_unique<Pembaca>(broker);
    tulis = std::make_unique<Penulis>(broker);
  }

  // The next message within `batas`; a failed read gives Jenis "" and the error in Teks.
  Pesan terima(std::chrono::milliseconds batas = 5000ms) {
    broker->aturBatasBaca(Jam::now() + batas);
    auto p = baca->Baca();
    if (!p) {
      Pesan g;
      g.Teks = p.error().teks;
      return g;
    }
    return *p;
  }

  // The next frame message, skipping notices; Jenis "" when none came within `batas`.
  Pesan terimaBingkai(std::chrono::milliseconds batas = 5000ms) {
    const auto akhir = Jam::now() + batas;
    while (true) {
      auto sisa = std::chrono::duration_cast<std::chrono::milliseconds>(akhir - Jam::now());
      Pesan p = terima(std::max(sisa, 1ms));
      if (p.Jenis == "layar" || p.Jenis.empty()) return p;
    }
  }

  // Reads the start-up messages through the first "mutu".
  void lewatiMulai() {
    for (int i = 0; i < 8; ++i) {
      Pesan p = terima();
      ASSERT_FALSE(p.Jenis.empty()) << p.Teks;
      if (p.Jenis == "teks" && json::parse(p.Teks).value("jenis", "") == "mutu") return;
    }
    FAIL() << "no mutu notice";
  }

  // Counts the frame messages arriving during `lama`, acknowledging each when `ack`.
  int hitungBingkai(std::chrono::milliseconds lama, bool ack) {
    int n = 0;
    const auto akhir = Jam::now() + lama;
    while (Jam::now() < akhir) {
      auto sisa = std::chrono::duration_cast<std::chrono::milliseconds>(akhir - Jam::now());
      Pesan p = terima(std::max(sisa, 1ms));
      if (p.Jenis.empty()) break;
      if (p.Jenis != "layar") continue;
      ++n;
      if (ack) kirim("ack");
    }
    return n;
  }

  void kirim(const std::string& jenis, const std::string& teks = "") {
    Pesan p;
    p.Jenis = jenis;
    p.Teks = teks;
    ASSERT_TRUE(tulis->Tulis(p));
  }

  Hasil<void> tungguAkhir() {
    layanan.join();
    return hasil;
  }

  // Paints a changing pixel every few milliseconds until the test ends.
  void lukisTerus() {
    pelukis = std::jthread([this](std::stop_token st) {
      GambarUji p = gambarDatar(kW, kH, 0x334455);
      for (std::uint32_t i = 0; !st.stop_requested(); ++i) {
        p.titik(1, 1, (i & 1) ? 0x000000 : 0xFFFFFF);
        uji->lukis(p.span());
        std::this_thread::sleep_for(3ms);
      }
    });
  }

  std::shared_ptr<PlatformAmbilUji> ambilUji = std::make_shared<PlatformAmbilUji>();
  std::jthread layanan;
  std::jthread pelukis;
  Hasil<void> hasil;
  std::shared_ptr<KoneksiTcp> broker;
  std::unique_ptr<Pembaca> baca;
  std::unique_ptr<Penulis> tulis;
};

TEST_F(LayananUji, PesanAwalBerurutanDenganDanTanpaIzinMasukan) {
  for (bool akses : {true, false}) {
    SCOPED_TRACE(akses);
    uji->aturLayar({{0, 0, 200, 100}, {200, 0, kW, kH}}, 1);
    uji->aturIzin(true, akses);
    mulai();
    Pesan halo = terima();
    EXPECT_EQ(halo.Jenis, "layar_halo");
    EXPECT_EQ(halo.Kunci, "kunci-uji");
    EXPECT_EQ(halo.Teks, "Linux");
    if (!akses) {
      Pesan info = terima();
      EXPECT_EQ(info.Jenis, "info");
      EXPECT_EQ(info.Teks,
                "Linux itu belum memberi izin Aksesibilitas: layar terlihat, tetapi mouse & "
                "keyboard belum bisa dikendalikan");
    }
    Pesan daftar = terima();
    EXPECT_EQ(daftar.Jenis, "teks");
    EXPECT_EQ(daftar.Teks, R"({"daftar":[{"h":100,"no":0,"utama":false,"w":200},)"
                           R"({"h":64,"no":1,"utama":true,"w":128}],)"
                           R"("jenis":"layar_daftar","pilih":-2})");
    Pesan kursor = terima();
    EXPECT_EQ(kursor.Jenis, "teks");
    EXPECT_EQ(kursor.Teks, R"({"c":"default","jenis":"kursor"})");
    Pesan info = terima();
    EXPECT_EQ(info.Jenis, "info");
    EXPECT_EQ(info.Teks, "tersambung, layar 128x64");
    Pesan mutu = terima();
    EXPECT_EQ(mutu.Jenis, "teks");
    EXPECT_EQ(mutu.Teks,
              R"({"jenis":"mutu","kbps":0,"nama":"Normal","otomatis":true,"tingkat":1})");
    EXPECT_EQ(uji->indeksTangkap(), 1);

    broker->tutup();
    EXPECT_TRUE(tungguAkhir()) << "an orderly end";
    EXPECT_FALSE(uji->berjalan());
  }
}

TEST_F(LayananUji, TingkatTetapDilaporkanDiPutaranPertama) {
  mulai("tetap:3");
  Pesan p;
  do {
    p = terima();
  } while (!p.Jenis.empty() && p.Teks.find("\"mutu\"") == std::string::npos);
  EXPECT_EQ(p.Teks, R"({"jenis":"mutu","kbps":0,"nama":"Lambat","otomatis":false,"tingkat":3})");
}

TEST_F(LayananUji, TangkapYangGagalMulaiMengirimGalatDanBerakhirTertib) {
  struct Kasus {
    int kode;
    const char* teks;
  };
  for (auto k : {Kasus{2, "Linux itu belum memberi izin Perekaman Layar untuk Vevize Kavra"},
                 Kasus{3, "tangkap layar Linux gagal (3)"}}) {
    SCOPED_TRACE(k.kode);
    uji->aturHasilMulai(k.kode);
    mulai();
    EXPECT_EQ(terima().Jenis, "layar_halo");
    Pesan g = terima();
    EXPECT_EQ(g.Jenis, "galat");
    EXPECT_EQ(g.Teks, k.teks);
    EXPECT_TRUE(terima().Jenis.empty());  // the link ends
    EXPECT_TRUE(tungguAkhir()) << "an orderly end";
    EXPECT_FALSE(uji->berjalan());
  }
}

TEST_F(LayananUji, SalamYangTidakTertulisDikembalikanTanpaTangkap) {
  auto d = PendengarTcp::dengar("127.0.0.1", 0);
  ASSERT_TRUE(d);
  auto k = KoneksiTcp::hubungi("127.0.0.1", (*d)->port(), 5000ms);
  ASSERT_TRUE(k);
  (*k)->tutup();
  auto g = layarLayani(*k, "kunci-uji", "otomatis", aturCepat());
  ASSERT_FALSE(g) << "a failure, not an orderly end";
  EXPECT_FALSE(g.error().teks.empty());
  EXPECT_EQ(ambilUji->ambil.load(), 0);
  EXPECT_FALSE(uji->berjalan());
}

TEST_F(LayananUji, BingkaiMelukisKanvasPenontonDenganTepat) {
  mulai();
  lewatiMulai();
  Kanvas kanvas;
  for (std::uint32_t latar : {0x334455u, 0x334455u ^ 0x0000FFu}) {
    GambarUji p = gambarDatar(kW, kH, latar);
    ASSERT_TRUE(uji->lukis(p.span()));
    Pesan f = terimaBingkai();
    ASSERT_EQ(f.Jenis, "layar") << f.Teks;
    EXPECT_EQ(f.ID, 0u);
    ASSERT_TRUE(kanvas.gambar(f.Bin.span()));
    kirim("ack");
    EXPECT_TRUE(samaDenganKanvas(kanvas, p));
  }
  // A still screen of flat colours sends nothing more.
  EXPECT_TRUE(terimaBingkai(150ms).Jenis.empty());
}

TEST_F(LayananUji, PalingBanyakTigaBingkaiBelumDiakuiSebelumAck) {
  mulai();
  lewatiMulai();
  lukisTerus();
  // The window, not the time, bounds what arrives: the periods leave room for a loaded machine.
  const int tanpaAck = hitungBingkai(1000ms, false);
  EXPECT_GE(tanpaAck, 3);
  EXPECT_LE(tanpaAck, 4);
  kirim("ack");
  const int setelahSatu = hitungBingkai(700ms, false);
  EXPECT_GE(setelahSatu, 1);
  EXPECT_LE(tanpaAck + setelahSatu, 5);
  // Acknowledging everything lets frames flow again.
  for (int i = 0; i < tanpaAck + setelahSatu; ++i) kirim("ack");
  EXPECT_GE(hitungBingkai(1000ms, true), 3);
}

TEST_F(LayananUji, OpsiMengirimUlangGambarUtuhLayarDiam) {
  mulai();
  lewatiMulai();
  GambarUji p = gambarDatar(kW, kH, 0x102030);
  ASSERT_TRUE(uji->lukis(p.span()));
  ASSERT_EQ(terimaBingkai().Jenis, "layar");
  kirim("ack");
  EXPECT_TRUE(terimaBingkai(150ms).Jenis.empty());

  kirim("opsi", "otomatis");
  Pesan f = terimaBingkai();
  ASSERT_EQ(f.Jenis, "layar");
  kirim("ack");
  Kanvas baru;
  ASSERT_TRUE(baru.gambar(f.Bin.span()));
  EXPECT_TRUE(samaDenganKanvas(baru, p));

  // An option that changes the level is reported before the picture is sent again.
  kirim("opsi", "tetap:2");
  Pesan mutu = terima();
  EXPECT_EQ(mutu.Teks, R"({"jenis":"mutu","kbps":0,"nama":"Hemat","otomatis":false,"tingkat":2})");
  f = terimaBingkai();
  ASSERT_EQ(f.Jenis, "layar");
  kirim("ack");
  Kanvas lagi;
  ASSERT_TRUE(lagi.gambar(f.Bin.span()));
  EXPECT_TRUE(samaDenganKanvas(lagi, p));
}

// The option in force decides how the picture is encoded: the start option, and an "opsi" on a
// still screen, which also sends the whole picture again at the new level.
TEST_F(LayananUji, OpsiMenentukanTingkatPenyandianGambar) {
  struct Kasus {
    const char* opsi;
    const char* nama;  // level reported to the viewer
    bool abu;          // the level encodes by luma only
  };
  GambarUji p(kW, kH, 0);
  p.warnaWarni({0, 0, kW, kH}, 6000, 0x3060A0);
  // The level named in the next quality notice, skipping other messages.
  const auto namaTingkat = [&] {
    for (Pesan m = terima(); !m.Jenis.empty(); m = terima()) {
      if (m.Jenis != "teks") continue;
      json j = json::parse(m.Teks);
      if (j.value("jenis", "") != "mutu") continue;
      EXPECT_EQ(j["otomatis"], false);
      return j.value("nama", "");
    }
    return std::string("(none)");
  };
  // Whether the next frame, decoded alone, still shows colour.
  const auto gambarBerwarna = [&] {
    Pesan f = terimaBingkai();
    EXPECT_EQ(f.Jenis, "layar");
    kirim("ack");
    Kanvas k;
    EXPECT_TRUE(k.gambar(f.Bin.span()));
    std::lock_guard l(k.mu);
    EXPECT_EQ(k.piksel.size(), p.data.size());
    bool berwarna = false;
    for (std::size_t i = 0; i + 2 < k.piksel.size(); i += 4) {
      berwarna |= k.piksel[i] != k.piksel[i + 1] || k.piksel[i + 1] != k.piksel[i + 2];
    }
    return berwarna;
  };

  for (auto k : {Kasus{"tetap:0", "Tajam", false}, Kasus{"tetap:4", "Sangat hemat", true},
                 Kasus{"cepat", "Normal", false}}) {
    SCOPED_TRACE(k.opsi);
    mulai(k.opsi, aturTanpaHalus());
    EXPECT_EQ(namaTingkat(), k.nama);
    ASSERT_TRUE(uji->lukis(p.span()));
    EXPECT_EQ(gambarBerwarna(), !k.abu);

    // Switched to grey on a still screen: reported when the level changed, then the whole
    // picture again in grey.
    kirim("opsi", "tetap:4");
    if (!k.abu) {
      EXPECT_EQ(namaTingkat(), "Sangat hemat");
    }
    EXPECT_FALSE(gambarBerwarna());
    broker->tutup();
    EXPECT_TRUE(tungguAkhir());
  }
}

TEST_F(LayananUji, MulaiUlangLayarYangGagalMengirimGalatDanBerakhirTertib) {
  mulai();
  lewatiMulai();
  uji->aturHasilMulai(1);
  kirim("input", R"({"t":"layar","x":0})");
  Pesan g = terima();
  EXPECT_EQ(g.Jenis, "galat");
  EXPECT_EQ(g.Teks, "tangkap layar Linux gagal (1)");
  EXPECT_TRUE(terima().Jenis.empty());
  EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  EXPECT_FALSE(uji->berjalan());
}

TEST_F(LayananUji, PilihanLayarMemulaiUlangTangkapHanyaSaatIndeksBerubah) {
  uji->aturLayar({{0, 0, kW, kH}, {kW, 0, 96, 48}}, 1);
  mulai();
  lewatiMulai();
  EXPECT_EQ(uji->indeksTangkap(), 1);

  struct Langkah {
    int x;
    int indeks;
    const char* info;
  };
  for (auto l : {Langkah{0, 0, "layar 128x64"}, Langkah{7, 1, "layar 96x48"}}) {
    SCOPED_TRACE(l.x);
    kirim("input", json{{"t", "layar"}, {"x", l.x}}.dump());
    Pesan daftar = terima();
    ASSERT_EQ(daftar.Jenis, "teks");
    json j = json::parse(daftar.Teks);
    EXPECT_EQ(j["jenis"], "layar_daftar");
    EXPECT_EQ(j["pilih"], l.x);
    EXPECT_EQ(j["daftar"].size(), 2u);
    Pesan info = terima();
    EXPECT_EQ(info.Jenis, "info");
    EXPECT_EQ(info.Teks, l.info);
    EXPECT_EQ(uji->indeksTangkap(), l.indeks);
  }

  // The first frame after a restart is the whole picture of the new display.
  GambarUji p = gambarDatar(96, 48, 0x445566);
  ASSERT_TRUE(uji->lukis(p.span()));
  Pesan f = terimaBingkai();
  ASSERT_EQ(f.Jenis, "layar");
  kirim("ack");
  Kanvas kanvas;
  ASSERT_TRUE(kanvas.gambar(f.Bin.span()));
  EXPECT_TRUE(samaDenganKanvas(kanvas, p));

  // The index already in use restarts nothing.
  kirim("input", json{{"t", "layar"}, {"x", 7}}.dump());
  EXPECT_TRUE(terima(200ms).Jenis.empty());
  EXPECT_TRUE(uji->berjalan());
}

TEST_F(LayananUji, PetakKasarDihaluskanSekaliSetelahTunda) {
  mulai();
  lewatiMulai();
  GambarUji p(kW, kH, 0);
  p.warnaWarni({0, 0, kW, kH}, 6000);
  ASSERT_TRUE(uji->lukis(p.span()));
  Pesan ubah = terimaBingkai();
  const auto tUbah = Jam::now();
  ASSERT_EQ(ubah.Jenis, "layar");
  kirim("ack");
  auto kode = kodeKotak(ubah.Bin);
  ASSERT_FALSE(kode.empty());
  EXPECT_EQ(kode.front(), kKodeJpeg);

  Pesan halus = terimaBingkai(2000ms);
  const auto tHalus = Jam::now();
  ASSERT_EQ(halus.Jenis, "layar");
  kirim("ack");
  EXPECT_GE(tHalus - tUbah, 45ms);  // the 60 ms delay, less the change frame's own transit
  EXPECT_LT(tHalus - tUbah, 1000ms);
  // No refinement follows a refinement.
  EXPECT_TRUE(terimaBingkai(250ms).Jenis.empty());
}

TEST_F(LayananUji, PutaranMulaiSebelumTenggatPenghalusanWalauLajuRendah) {
  // Level 4 paces passes 125 ms apart; the refinement deadline (30 + 10 ms) must cut that short.
  PengaturanLayar atur = aturCepat();
  atur.tunda = 30ms;
  atur.tambahHalus = 10ms;
  mulai("tetap:4", atur);
  lewatiMulai();
  GambarUji p(kW, kH, 0);
  p.warnaWarni({0, 0, kW, kH}, 6000);
  ASSERT_TRUE(uji->lukis(p.span()));
  ASSERT_EQ(terimaBingkai().Jenis, "layar");
  const auto tUbah = Jam::now();
  kirim("ack");
  ASSERT_EQ(terimaBingkai(2000ms).Jenis, "layar");
  EXPECT_LT(Jam::now() - tUbah, 110ms);
}

TEST_F(LayananUji, MasukanDisuntikkanDanMempercepatLaju) {
  mulai("tetap:4");  // 8 frames a second while no input is active
  lewatiMulai();
  lukisTerus();
  const int tenang = hitungBingkai(500ms, true);
  EXPECT_LE(tenang, 8);

  kirim("input", R"({"t":"m","x":10,"y":20})");
  ASSERT_TRUE(uji->tungguCatatan(1, 5000ms));
  EXPECT_EQ(uji->catatanTeks().front(), "gerak 10,20");
  const int aktif = hitungBingkai(500ms, true);
  EXPECT_GE(aktif, 12);

  kirim("input", R"({"t":"k","k":65,"u":false})");
  ASSERT_TRUE(uji->tungguCatatan(2, 5000ms));
  EXPECT_TRUE(uji->catatanTeks()[1].starts_with("turun w65")) << uji->catatanTeks()[1];
}

TEST_F(LayananUji, PerintahFileDitolakDanKejadianBurukDiabaikan) {
  mulai();
  lewatiMulai();
  kirim("input", "{bukan json");
  kirim("lain", "x");
  kirim("input", R"({"t":"file_kirim","id":42})");
  Pesan p = terima();
  EXPECT_EQ(p.Jenis, "teks");
  EXPECT_EQ(
      p.Teks,
      R"({"id":42,"jenis":"file_galat","pesan":"kirim / ambil file belum tersedia di Linux"})");
  EXPECT_TRUE(uji->catatan().empty());
}

TEST_F(LayananUji, TanpaGambarLayananTetapHidupDanMencobaPelan) {
  mulai();
  lewatiMulai();
  ambilUji->kosong = true;
  ambilUji->ambil = 0;
  ASSERT_TRUE(uji->lukis(gambarDatar(kW, kH, 0x222222).span()));
  EXPECT_TRUE(terimaBingkai(200ms).Jenis.empty());
  const int ambil = ambilUji->ambil.load();
  EXPECT_GE(ambil, 2);
  EXPECT_LE(ambil, 20);  // one take per 20 ms retry, not a busy loop

  ambilUji->kosong = false;
  EXPECT_EQ(terimaBingkai().Jenis, "layar");
  broker->tutup();
  EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  EXPECT_FALSE(uji->berjalan());
}

TEST_F(LayananUji, PengakuanTidakTertahanDiBelakangSemburanMasukan) {
  mulai();
  lewatiMulai();
  lukisTerus();
  const int sebelum = hitungBingkai(1000ms, true);
  ASSERT_GE(sebelum, 6);
  // Each injected event costs the desktop 300 us; 20,000 of them would hold the reader for 6 s.
  ambilUji->jedaSuntikUs = 300;
  std::jthread banjir([this] {
    // The burst stays off the bottom-right pixel, so only the closing move ends there.
    for (int i = 0; i <= 20000; ++i) {
      Pesan p;
      p.Jenis = "input";
      const bool akhir = i == 20000;
      p.Teks = json{{"t", "m"},
                    {"x", akhir ? kW - 1 : i % (kW - 1)},
                    {"y", akhir ? kH - 1 : i % (kH - 1)}}
                   .dump();
      if (!tulis->Tulis(p)) break;
    }
  });
  const int selama = hitungBingkai(1000ms, true);
  banjir.join();
  std::printf("bingkai per detik: sebelum %d, selama banjir %d\n", sebelum, selama);
  EXPECT_GE(selama * 2, sebelum);
  // Merged moves end at the last position.
  ambilUji->jedaSuntikUs = 0;
  ASSERT_TRUE(uji->tungguCatatan(1, 5000ms));
  const std::string terakhir = "gerak " + std::to_string(kW - 1) + "," + std::to_string(kH - 1);
  for (int i = 0; i < 3000 && uji->catatanTeks().back() != terakhir; ++i) {
    std::this_thread::sleep_for(10ms);  // the reader may still be decoding the burst
  }
  EXPECT_EQ(uji->catatanTeks().back(), terakhir);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(uji->catatanTeks().back(), terakhir) << "a move arrived after the last one";
}

TEST_F(LayananUji, TombolYangTertekanDilepasSaatLayananBerakhir) {
  mulai();
  lewatiMulai();
  kirim("input", R"({"t":"k","k":16,"u":false})");
  kirim("input", R"({"t":"k","k":17,"u":false})");
  kirim("input", R"({"t":"k","k":65,"u":false})");
  kirim("input", R"({"t":"d","x":5,"y":6,"b":0})");
  kirim("input", R"({"t":"k","k":16,"u":1})");  // a malformed release changes nothing
  ASSERT_TRUE(uji->tungguCatatan(4, 5000ms));
  EXPECT_EQ(keadaanSuntik().mask, kModShift | kModPerintah);
  broker->tutup();
  EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  auto catatan = uji->catatanTeks();
  std::printf("setelah sesi: mask %llx, %zu primitif\n",
              static_cast<unsigned long long>(keadaanSuntik().mask), catatan.size());
  ASSERT_EQ(catatan.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(catatan.begin() + 4, catatan.end()),
            (std::vector<std::string>{"naik w65 h0 m120000", "naik w16 h56 m100000",
                                      "naik w17 h55 m0", "lepas kiri 0,0 k1"}));
  EXPECT_EQ(keadaanSuntik().mask, 0u);
  EXPECT_EQ(keadaanSuntik().tombolDitahan, -1);
}

// A published picture wakes the loop at once once the level's frame interval has passed, and
// not before: level 4 polls only every 125 ms.
TEST_F(LayananUji, GambarTerbitMembangunkanPutaranDenganJedaBingkai) {
  mulai("tetap:4");
  lewatiMulai();
  GambarUji p = gambarDatar(kW, kH, 0x334455);
  ASSERT_TRUE(uji->lukis(p.span()));
  ambilUji->beritahu();
  ASSERT_EQ(terimaBingkai().Jenis, "layar");
  kirim("ack");
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(150ms);  // past the interval, inside a 125 ms poll wait
    p.titik(2, 2, 0x010101u * static_cast<std::uint32_t>(i + 1));
    ASSERT_TRUE(uji->lukis(p.span()));
    const auto t0 = Jam::now();
    ambilUji->beritahu();
    ASSERT_EQ(terimaBingkai().Jenis, "layar");
    kirim("ack");
    EXPECT_LT(Jam::now() - t0, 60ms) << "woken by the picture, not by the poll";
  }
  // Right after a frame, a new picture waits for the rest of the interval.
  const auto tBingkai = Jam::now();
  p.titik(3, 3, 0xABCDEF);
  ASSERT_TRUE(uji->lukis(p.span()));
  ambilUji->beritahu();
  ASSERT_EQ(terimaBingkai().Jenis, "layar");
  EXPECT_GE(Jam::now() - tBingkai, 80ms);
}

// A still screen gets one refinement that brings the photo area to 50 dB at least, even from a
// level that sends it at half scale; it comes once, and a change starts a new still period.
TEST_F(LayananUji, LayarDiamDihaluskanSekaliSampaiLimaPuluhDb) {
  PengaturanLayar atur = aturCepat();
  atur.tunda = 30ms;
  mulai("tetap:3", atur);  // level 3: JPEG at half scale, refinement at quality 60
  lewatiMulai();
  GambarUji p(kW, kH, 0);
  std::uint32_t a = 7;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      a = a * 1103515245u + 12345u;
      const std::uint32_t n = (a >> 16) % 9;
      p.titik(x, y, ((x * 2 + n) & 0xff) << 16 | ((y * 4 + n) & 0xff) << 8 | ((x + y + n) & 0xff));
    }
  }
  Kanvas kanvas;
  const auto terimaDanTerapkan = [&](std::chrono::milliseconds batas) {
    Pesan f = terimaBingkai(batas);
    if (f.Jenis != "layar") return false;
    EXPECT_TRUE(kanvas.gambar(f.Bin.span()));
    kirim("ack");
    return true;
  };
  const auto psnrKanvas = [&] {
    std::lock_guard l(kanvas.mu);
    return uji::psnr(kanvas.piksel, p.data);
  };
  for (int putaran = 0; putaran < 2; ++putaran) {
    ASSERT_TRUE(uji->lukis(p.span()));
    ASSERT_TRUE(terimaDanTerapkan(5000ms));  // the change
    if (putaran == 0) {
      EXPECT_LT(psnrKanvas(), 40);
    }
    ASSERT_TRUE(terimaDanTerapkan(2000ms));  // the refinement
    EXPECT_GE(psnrKanvas(), 50);
    EXPECT_TRUE(terimaBingkai(300ms).Jenis.empty()) << "only once per still period";
    p.titik(0, 0, 0x123456);  // a change: a new still period follows
    p.isi({64, 32, 128, 64}, 0x808080);
  }
}

// Lines of two-colour text on a white field, scrolled `geser` rows up.
GambarUji gambarTeks(int geser) {
  GambarUji p(kW, kH, 0x334455);
  const Kotak r{4, 4, kW - 4, kH - 4};
  p.isi(r, 0xFFFFFF);
  for (int y = r.atas; y < r.bawah; ++y) {
    const int baris = (y - r.atas + geser) / 10, dalam = (y - r.atas + geser) % 10;
    if (dalam >= 7) continue;
    for (int x = r.kiri; x < r.kanan; ++x) {
      const unsigned h = static_cast<unsigned>(baris * 131 + (x - r.kiri) / 6 * 31) * 2654435761u;
      if ((x - r.kiri) % 6 < 4 && ((h >> (dalam + (x - r.kiri) % 6)) & 1)) p.titik(x, y, 0x101010);
    }
  }
  return p;
}

// The copy and compact box codes reach only a viewer that was offered them and answered; every
// frame paints the picture exactly either way.
TEST_F(LayananUji, KodeKotakTambahanMengalirHanyaBilaDitawarkanDanDijawab) {
  struct Kasus {
    const char* nama;
    bool tawar;  // the host's setting
    bool jawab;  // the viewer answers (unasked, when nothing was offered)
  };
  for (const Kasus k : {Kasus{"viewer that never answers", true, false},
                        Kasus{"host setting off", false, true}, Kasus{"agreed", true, true}}) {
    SCOPED_TRACE(k.nama);
    PengaturanLayar atur = aturCepat();
    atur.tambahan = k.tawar;
    mulai("otomatis", atur);
    lewatiMulai();
    Kanvas kanvas;
    const auto jawab = [&] {
      kanvas.mulaiRingkas();
      kirim("input", R"({"t":"layar_tambahan","x":24})");
    };
    if (k.jawab && !k.tawar) jawab();
    bool ditawarkan = false;
    std::set<int> kode;
    for (int langkah = 0; langkah < 6; ++langkah) {
      GambarUji p = gambarTeks(3 * langkah);
      p.isi({langkah * 9, kH - 3, langkah * 9 + 3, kH - 1}, 0xCC2211);
      ASSERT_TRUE(uji->lukis(p.span()));
      Pesan f;
      for (f = terima(); f.Jenis == "teks" || f.Jenis == "info"; f = terima()) {
        if (f.Jenis != "teks" || json::parse(f.Teks).value("jenis", "") != "layar_tambahan")
          continue;
        EXPECT_EQ(f.Teks, R"({"jenis":"layar_tambahan","kode":[3,4,5]})");
        ditawarkan = true;
        if (k.jawab) jawab();
      }
      ASSERT_EQ(f.Jenis, "layar") << f.Teks;
      auto g = kanvas.gambar(f.Bin.span());
      ASSERT_TRUE(g) << g.error().teks;
      kirim("ack");
      for (int c : kodeKotak(f.Bin)) kode.insert(c);
      EXPECT_TRUE(samaDenganKanvas(kanvas, p)) << langkah;
    }
    EXPECT_EQ(ditawarkan, k.tawar);
    const bool baru = kode.count(kKodeSalin) + kode.count(kKodeRingkas) > 0;
    EXPECT_EQ(baru, k.tawar && k.jawab);
    if (k.tawar && k.jawab) {
      EXPECT_TRUE(kode.count(kKodeSalin));
      EXPECT_TRUE(kode.count(kKodeRingkas));
    }
    broker->tutup();
    EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  }
}

// Video boxes of one frame message: for each, whether it is a keyframe.
std::vector<bool> kunciVideo(const Bita& pesan) {
  std::vector<bool> kunci;
  auto r = PembacaBingkai::buka(pesan.span());
  RekamanKotak k;
  while (r) {
    auto ada = r->berikut(k);
    if (!ada || !*ada) break;
    if (k.kode == kKodeVideo) kunci.push_back(!k.isi.empty() && (k.isi[0] & 1));
  }
  return kunci;
}

// An animation in the left tile column of a still picture: only a viewer that agreed gets it as
// video; the rest of the canvas is exact whatever the answer. A keyframe asked for comes next.
TEST_F(LayananUji, KotakVideoHanyaBilaDisetujuiDanKunciBilaDiminta) {
  struct Kasus {
    const char* nama;
    bool videoTuan;     // the host's setting
    const char* jawab;  // the viewer's answer; null: none
    bool harapVideo;
  };
  for (const Kasus k :
       {Kasus{"viewer that never answers", true, nullptr, false},
        Kasus{"older viewer or one that refuses", true, "24", false},
        Kasus{"host setting off", false, "56", false}, Kasus{"agreed", true, "56", true}}) {
    SCOPED_TRACE(k.nama);
    PengaturanLayar atur = aturCepat();
    atur.tunda = 10s;  // no refinement while the test paints
    atur.mutuAkhir = 0;
    atur.video = k.videoTuan;
    atur.aturVideo.lacak = {4, 3, 2};
    mulai("tetap:0", atur);
    lewatiMulai();
    Kanvas kanvas;
    std::vector<bool> kunci;
    bool diminta = false;
    json lajuVideo;  // the last quality notice that told the video's pace
    for (int langkah = 0; langkah < 16; ++langkah) {
      GambarUji p = gambarDatar(kW, kH, 0x2040A0);
      const auto a = uji::animasiUji(64, kH, langkah);
      for (int y = 0; y < kH; ++y) {
        std::copy_n(&a[static_cast<std::size_t>(y) * 64 * 4], 64 * 4,
                    &p.data[static_cast<std::size_t>(y) * kW * 4]);
      }
      ASSERT_TRUE(uji->lukis(p.span()));
      Pesan f;
      for (f = terima(); f.Jenis == "teks" || f.Jenis == "info"; f = terima()) {
        if (f.Jenis == "teks" && json::parse(f.Teks).contains("video_fps")) {
          lajuVideo = json::parse(f.Teks);
        }
        if (f.Jenis == "teks" && json::parse(f.Teks).value("jenis", "") == "layar_tambahan" &&
            k.jawab) {
          kanvas.mulaiRingkas();
          kirim("input", std::string(R"({"t":"layar_tambahan","x":)") + k.jawab + "}");
        }
      }
      ASSERT_EQ(f.Jenis, "layar") << f.Teks;
      ASSERT_TRUE(kanvas.gambar(f.Bin.span()));
      kirim("ack");
      const auto v = kunciVideo(f.Bin);
      kunci.insert(kunci.end(), v.begin(), v.end());
      // Right of the video column the canvas is the picture, exactly.
      GambarUji kanan = p;
      {
        std::lock_guard l(kanvas.mu);
        for (int y = 0; y < kH; ++y) {
          std::copy_n(&kanvas.piksel[static_cast<std::size_t>(y) * kW * 4], 64 * 4,
                      &kanan.data[static_cast<std::size_t>(y) * kW * 4]);
        }
      }
      EXPECT_TRUE(samaDenganKanvas(kanvas, kanan)) << langkah;
      if (kunci.size() == 4 && !diminta) {
        kirim("input", R"({"t":"layar_kunci"})");
        diminta = true;
      }
    }
    EXPECT_EQ(!kunci.empty(), k.harapVideo);
    EXPECT_EQ(!lajuVideo.is_null(), k.harapVideo);
    if (k.harapVideo) {
      EXPECT_EQ(lajuVideo.value("jenis", ""), "mutu");
      EXPECT_EQ(lajuVideo.value("video_fps", 0), 30);
      EXPECT_EQ(lajuVideo.value("video_skala", 0), 100);
      ASSERT_GE(kunci.size(), 6u);
      EXPECT_TRUE(kunci[0]);
      EXPECT_FALSE(kunci[1]);
      // The request comes in while the next frame may already be on its way.
      EXPECT_TRUE(kunci[4] || kunci[5]);
    }
    broker->tutup();
    EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  }
}

// The clipboard watch sends only what may be pasted on the other side: cleaned text, no secret,
// and a text over the limit as its size alone; the service goes on after each.
TEST_F(LayananUji, PapanKlipDibersihkanRahasiaDilewatiYangBesarDiumumkan) {
  PengaturanLayar atur = aturCepat();
  atur.periksaPapan = 5ms;
  atur.batasTeksPapan = 64;
  mulai("otomatis", atur);
  lewatiMulai();
  // The next clipboard notice, skipping everything else; null when none came.
  auto notisPapan = [&](std::chrono::milliseconds batas) {
    const auto akhir = Jam::now() + batas;
    while (Jam::now() < akhir) {
      Pesan p = terima(
          std::max(std::chrono::duration_cast<std::chrono::milliseconds>(akhir - Jam::now()), 1ms));
      if (p.Jenis.empty()) break;
      if (p.Jenis != "teks") continue;
      json j = json::parse(p.Teks);
      if (j.value("jenis", "").starts_with("papan")) return j;
    }
    return json();
  };

  papan->aturRahasia("sandi rahasia");
  EXPECT_TRUE(notisPapan(300ms).is_null()) << "a secret is not sent";
  papan->atur(
      "\x1b]52;c;eA==\x07"
      "aman\r\nbaris\u202e");
  EXPECT_EQ(notisPapan(5000ms), (json{{"jenis", "papan"}, {"isi", "]52;c;eA==aman\nbaris"}}));
  papan->atur(std::string(65, 'x'));
  EXPECT_EQ(notisPapan(5000ms), (json{{"jenis", "papan_besar"}, {"ukuran", 65}}));
  papan->atur(std::string(64, 'y'));
  EXPECT_EQ(notisPapan(5000ms), (json{{"jenis", "papan"}, {"isi", std::string(64, 'y')}}));
}

// A desktop that asks its user in its own dialog, whose clipboard cannot be reached, whose
// display changes size and which ends the sharing itself.
TEST_F(LayananUji, DesktopBertanyaBerubahUkuranLaluMengakhiri) {
  uji->aturTanyaDesktop(true);
  uji->aturPapanTersedia(false);
  mulai();
  EXPECT_EQ(terima().Jenis, "layar_halo");
  Pesan dialog = terima();
  EXPECT_EQ(dialog.Jenis, "info");
  EXPECT_EQ(dialog.Teks, "Pilih layar dan aktifkan kendali jarak jauh di dialog sistem");
  Pesan tanpaPapan = terima();
  EXPECT_EQ(tanpaPapan.Jenis, "info");
  EXPECT_EQ(tanpaPapan.Teks, "papan klip Linux itu tidak bisa dipakai dari Vevize Kavra");
  lewatiMulai();

  Kanvas kanvas;
  GambarUji p = gambarDatar(kW, kH, 0x334455);
  ASSERT_TRUE(uji->lukis(p.span()));
  Pesan f = terimaBingkai();
  ASSERT_EQ(f.Jenis, "layar") << f.Teks;
  ASSERT_TRUE(kanvas.gambar(f.Bin.span()));
  kirim("ack");

  // The new size is announced, then pictures of that size follow.
  uji->ubahUkuran(kW * 2, kH + 8);
  bool diumumkan = false;
  for (int i = 0; i < 6 && !diumumkan; ++i) {
    Pesan m = terima();
    ASSERT_FALSE(m.Jenis.empty()) << m.Teks;
    diumumkan = m.Jenis == "info" && m.Teks == "layar 256x72";
  }
  ASSERT_TRUE(diumumkan);
  GambarUji besar = gambarDatar(kW * 2, kH + 8, 0x102030);
  ASSERT_TRUE(uji->lukis(besar.span()));
  f = terimaBingkai();
  ASSERT_EQ(f.Jenis, "layar") << f.Teks;
  ASSERT_TRUE(kanvas.gambar(f.Bin.span()));
  kirim("ack");
  EXPECT_TRUE(samaDenganKanvas(kanvas, besar));

  // The desktop's end reaches the viewer with its reason, and the session ends in order.
  uji->akhiriTangkap("Desktop komputer itu mengakhiri berbagi layar");
  Pesan g;
  do {
    g = terima();
  } while (!g.Jenis.empty() && g.Jenis != "galat");
  EXPECT_EQ(g.Teks, "Desktop komputer itu mengakhiri berbagi layar");
  EXPECT_TRUE(terima().Jenis.empty());  // the link ends
  EXPECT_TRUE(tungguAkhir()) << "an orderly end";
  EXPECT_FALSE(uji->berjalan());
}

}  // namespace
}  // namespace kavra
