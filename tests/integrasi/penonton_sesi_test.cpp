// A viewer session against the real relay on loopback and a scripted host that composes its
// frames with the real composer: connecting, the canvas following the host's picture, input,
// quality, statistics and every way a session ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <thread>

#include "bantu/gambar_uji.h"
#include "bantu/kodek_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/antrian.h"
#include "dasar/format.h"
#include "dasar/nama.h"
#include "kodek/bingkai.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"
#include "penonton/penonton.h"
#include "relay/salam.h"
#include "relay/server_relay.h"
#include "sandi/kenalan.h"
#include "sandi/saluran_sandi.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

using uji::GambarUji;

GambarUji desktop(int w, int h) {
  GambarUji g(w, h, 0x2D5A88);
  g.kotak(37, 21, 401, 303, 0xFFFFFF);
  g.catur(50, 60, 380, 280, 0x101010, 0xFFFFFF);
  g.kotak(w - 200, h - 150, w - 13, h - 7, 0xE0A030);
  g.kotak(0, h - 24, w, h, 0x202020);
  return g;
}

class PenontonSesiUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-penonton",
                              .ping = 30ms,
                              .izinOtomatis = false,
                              .modeUji = false,
                              .bukaLog = false}));
    atur_.statistik = 50ms;
    atur_.tundaTutup = 100ms;
    // The scripted host here does not know the end-to-end handshake; the viewer that offers it
    // to such a host has its own test.
    atur_.sandi = false;
  }

  void TearDown() override {
    if (p_) p_->putuskan();
    if (loop_.joinable()) loop_.join();
    if (tuan_.mentah) tuan_.mentah->tutup();
    if (pembacaTuan_.joinable()) pembacaTuan_.join();
    p_.reset();
    relay_.henti();
  }

  // The scripted host registers and gets its code.
  void daftarTuan() {
    auto info = infoKomputer();
    info["komputer"] = "meja-tuan";
    info["os"] = "Linux 12";
    info["kode_lama"] = "";
    auto t = sambungTamu({"remote", "kavr"}, info);
    ASSERT_TRUE(t) << t.error().teks;
    tuan_ = std::move(*t);
    kode_ = tuan_.jawab.value("kode", "");
    ASSERT_EQ(kode_.size(), 6u);
  }

  // Host registered, viewer connected, the host's "remote_mulai" read, and the viewer's loop
  // running with recording callbacks.
  void mulaiSesi() {
    daftarTuan();
    auto p = sambungPenonton(kode_, atur_);
    ASSERT_TRUE(p) << p.error().teks;
    p_ = *p;
    auto mulai = tuan_.baca->Baca();
    while (mulai && mulai->Jenis == "ping") mulai = tuan_.baca->Baca();
    ASSERT_TRUE(mulai) << mulai.error().teks;
    ASSERT_EQ(mulai->Jenis, "remote_mulai");
    EXPECT_EQ(mulai->Teks, "otomatis");
    id_ = mulai->ID;
    pembacaTuan_ = std::jthread([this] {
      for (;;) {
        auto m = tuan_.baca->Baca();
        if (!m) break;
        if (m->Jenis == "ping") {
          Pesan pong;
          pong.Jenis = "pong";
          abaikan(tuan_.tulis->Tulis(pong));  // a broken link ends this reader next
        } else {
          masukTuan_.taruh(std::move(*m));
        }
      }
      masukTuan_.tutup();
    });
    PendengarPenonton d;
    d.ubah = [this] {
      ++ubah_;
      if (std::this_thread::get_id() != idLoop_) {
        const CuplikanPenonton c = p_->cuplikan();
        std::lock_guard k(detakMu_);
        detak_.push_back({c.kbps, c.fps});
      }
    };
    d.akhir = [this](const std::string& t) { akhir_.taruh(t); };
    p_->dengar(std::move(d));
    std::promise<void> siap;
    loop_ = std::jthread([this, &siap] {
      idLoop_ = std::this_thread::get_id();
      siap.set_value();
      p_->jalankan();
    });
    siap.get_future().wait();
  }

  void kirimTuan(const std::string& jenis, const std::string& teks) {
    Pesan m;
    m.Jenis = jenis;
    m.ID = id_;
    m.Teks = teks;
    ASSERT_TRUE(tuan_.tulis->Tulis(m));
  }
  void kirimLayar(std::span<const std::uint8_t> isi) {
    ASSERT_TRUE(tuan_.tulis->TulisBiner("remote_layar", id_, isi));
  }

  // Composes the change from the last picture sent (all of it after a size change) and sends
  // its messages; returns how many.
  int kirimGambar(const GambarUji& g, int tingkat = 1) {
    const auto& acuan = acuan_.lebar == g.lebar && acuan_.tinggi == g.tinggi
                            ? acuan_.data
                            : std::vector<std::uint8_t>();
    PetaUbah peta = petaUbah(acuan, g.data, g.lebar, g.tinggi);
    auto h = susunBingkai(g.data, g.lebar, g.tinggi, peta, false, tingkatMutu[tingkat], 0, 0);
    for (const auto& m : h.pesan) kirimLayar(m);
    acuan_ = g;
    terkirim_ += static_cast<int>(h.pesan.size());
    return static_cast<int>(h.pesan.size());
  }

  // The next message the host receives, other than acknowledgements (counted).
  Pesan bacaTuan() {
    for (;;) {
      auto m = masukTuan_.ambil(10s);
      if (!m) return Pesan{.Jenis = "(tidak ada)"};
      EXPECT_EQ(m->ID, id_) << m->Jenis;
      if (m->Jenis != "remote_ack") return *m;
      ++ack_;
    }
  }

  // The canvas holds exactly `g` once every message sent has been applied.
  void cocokKanvas(const GambarUji& g) {
    ASSERT_TRUE(tungguSampai([&] { return p_->cuplikan().nomor == terkirim_; }))
        << p_->cuplikan().nomor << " dari " << terkirim_;
    ASSERT_EQ(p_->cuplikan().lebar, g.lebar);
    ASSERT_EQ(p_->cuplikan().tinggi, g.tinggi);
    EXPECT_TRUE(p_->cuplikan().dapat);
    EXPECT_TRUE(p_->salinPiksel() == g.data) << "kanvas berbeda dari gambar tuan";
  }

  RelayLokalUji relay_;
  PengaturanPenonton atur_;
  SambunganRelay tuan_;
  std::string kode_;
  std::uint64_t id_ = 0;
  std::shared_ptr<Penonton> p_;
  std::jthread loop_, pembacaTuan_;
  std::thread::id idLoop_;
  Antrian<Pesan> masukTuan_{4096};
  Antrian<std::string> akhir_{4};
  std::atomic<int> ubah_{0};
  std::mutex detakMu_;
  std::vector<std::pair<int, int>> detak_;  // (kbps, fps) of each statistics tick, under detakMu_
  GambarUji acuan_{1, 1, 0};
  int terkirim_ = 0;
  int ack_ = 0;
};

TEST_F(PenontonSesiUji, SambungDenganKodeDanPenolakan) {
  daftarTuan();
  // An unknown code: the relay's refusal text, unchanged.
  std::string salah = kode_ == "000000" ? "000001" : "000000";
  auto tolak = sambungPenonton(salah, atur_);
  ASSERT_FALSE(tolak);
  EXPECT_EQ(tolak.error().teks, susunTeks(kTolakTakDikenal, salah));
  EXPECT_TRUE(adalahTolak(tolak.error()));

  auto p = sambungPenonton(kode_, atur_);
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ((*p)->nama(), "meja-tuan");
  EXPECT_EQ((*p)->osTujuan(), "Linux 12");
  EXPECT_EQ((*p)->kode(), kode_);
  (*p)->putuskan();

  // No relay at all: the connection wording around the cause.
  relay_.hentiRelay();
  auto putus = sambungPenonton(kode_, atur_);
  ASSERT_FALSE(putus);
  const std::string awal = "Tidak bisa tersambung ke server Kavra. Periksa internet. (";
  EXPECT_EQ(putus.error().teks.rfind(awal, 0), 0u) << putus.error().teks;
  EXPECT_EQ(putus.error().teks.back(), ')');
  EXPECT_FALSE(adalahTolak(putus.error()));
}

TEST_F(PenontonSesiUji, KanvasMengikutiLayarTuan) {
  mulaiSesi();
  kirimTuan("remote_info", "tersambung: Linux");
  kirimTuan(
      "remote_teks",
      R"({"daftar":[{"h":600,"no":0,"utama":true,"w":800}],"jenis":"layar_daftar","pilih":-2})");
  kirimTuan("remote_teks", R"({"c":"default","jenis":"kursor"})");
  kirimTuan("remote_info", "tersambung, layar 800x600");
  kirimTuan("remote_teks",
            R"({"jenis":"mutu","kbps":0,"nama":"Normal","otomatis":true,"tingkat":1})");

  GambarUji g = desktop(800, 600);
  kirimGambar(g);
  cocokKanvas(g);
  {
    EXPECT_EQ(p_->cuplikan().status, "tersambung, layar 800x600");
    EXPECT_EQ(p_->cuplikan().kursor, "default");
    EXPECT_EQ(p_->cuplikan().mutuNama, "Normal");
    ASSERT_EQ(p_->cuplikan().monitor.size(), 1u);
    EXPECT_EQ(p_->cuplikan().monitor[0], (MonitorRemote{0, 800, 600, true}));
    EXPECT_EQ(p_->cuplikan().pilihLyr, -2);
  }

  // Changes: a window moves, a region repaints.
  for (int i = 0; i < 4; ++i) {
    g.kotak(100 + 40 * i, 320, 300 + 40 * i, 470, 0x30C060 + i);
    g.catur(500, 40 + 20 * i, 700, 200 + 20 * i, 0x000080, 0xF0F0F0);
    ASSERT_GT(kirimGambar(g), 0);
    cocokKanvas(g);
  }

  // Display switch: the viewer asks, the host answers with the new list and size.
  p_->kirim({{"t", "layar"}, {"x", 1}});
  Pesan minta = bacaTuan();
  EXPECT_EQ(minta.Jenis, "remote_input");
  EXPECT_EQ(minta.Teks, R"({"t":"layar","x":1})");
  kirimTuan("remote_teks",
            R"({"daftar":[{"h":600,"no":0,"utama":true,"w":800},{"h":480,"no":1,"utama":false,)"
            R"("w":640}],"jenis":"layar_daftar","pilih":1})");
  kirimTuan("remote_info", "layar 640x480");
  GambarUji g2 = desktop(640, 480);
  g2.kotak(0, 0, 640, 30, 0x700070);
  kirimGambar(g2);
  cocokKanvas(g2);
  {
    EXPECT_EQ(p_->cuplikan().status, "layar 640x480");
    ASSERT_EQ(p_->cuplikan().monitor.size(), 2u);
    EXPECT_EQ(p_->cuplikan().monitor[1], (MonitorRemote{1, 640, 480, false}));
    EXPECT_EQ(p_->cuplikan().pilihLyr, 1);
  }

  // Quality change: "remote_opsi" reaches the host, which sends the whole picture again at
  // the new level.
  p_->aturMutu("tetap:3");
  Pesan opsi = bacaTuan();
  EXPECT_EQ(opsi.Jenis, "remote_opsi");
  EXPECT_EQ(opsi.Teks, "tetap:3");
  kirimTuan("remote_teks",
            R"({"jenis":"mutu","kbps":0,"nama":"Lambat","otomatis":false,"tingkat":3})");
  acuan_ = GambarUji(1, 1, 0);
  g2.kotak(200, 200, 260, 260, 0xFFFF00);
  kirimGambar(g2, 3);
  cocokKanvas(g2);
  {
    EXPECT_EQ(p_->cuplikan().mutu, "tetap:3");
    EXPECT_EQ(p_->cuplikan().mutuNama, "Lambat");
  }

  // Every frame message was acknowledged, one each, and nothing else came.
  while (ack_ < terkirim_) {
    auto m = masukTuan_.ambil(10s);
    ASSERT_TRUE(m) << ack_ << " dari " << terkirim_;
    ASSERT_EQ(m->Jenis, "remote_ack");
    ++ack_;
  }
  EXPECT_FALSE(masukTuan_.ambil(100ms));
  kirimTuan("remote_selesai", "");
  EXPECT_EQ(akhir_.ambil(10s), "Vevize selesai");
}

TEST_F(PenontonSesiUji, MasukanSampaiDiTuanSebagaiJson) {
  mulaiSesi();
  const std::pair<nlohmann::json, std::string> kasus[] = {
      {{{"t", "m"}, {"x", 10}, {"y", 20}}, R"({"t":"m","x":10,"y":20})"},
      {{{"y", 2}, {"x", 1}, {"t", "d"}, {"b", 0}}, R"({"b":0,"t":"d","x":1,"y":2})"},
      {{{"t", "u"}, {"x", 1}, {"y", 2}, {"b", 2}}, R"({"b":2,"t":"u","x":1,"y":2})"},
      {{{"t", "w"}, {"d", -240}}, R"({"d":-240,"t":"w"})"},
      {{{"t", "k"}, {"k", 65}, {"u", false}}, R"({"k":65,"t":"k","u":false})"},
      {{{"t", "k"}, {"k", 65}, {"u", true}}, R"({"k":65,"t":"k","u":true})"},
      {{{"t", "tempel"}, {"teks", "halo \"dunia\"\nbaris"}},
       R"({"t":"tempel","teks":"halo \"dunia\"\nbaris"})"},
      {{{"t", "cad"}}, R"({"t":"cad"})"},
  };
  for (const auto& [k, json] : kasus) p_->kirim(k);
  for (const auto& [k, json] : kasus) {
    Pesan m = bacaTuan();
    EXPECT_EQ(m.Jenis, "remote_input");
    EXPECT_EQ(m.Teks, json);
  }
}

// A host that does not know the end-to-end handshake ignores the offer and answers plainly: the
// session runs as before and says that it is not encrypted end to end.
TEST_F(PenontonSesiUji, TuanTanpaSandiMemberiSesiBiasaYangDitandai) {
  atur_.sandi = true;
  mulaiSesi();
  Pesan tawaran = bacaTuan();
  EXPECT_EQ(tawaran.Jenis, "remote_input");
  EXPECT_TRUE(bacaJabat(tawaran.Teks, "t")) << tawaran.Teks;
  kirimTuan("remote_info", "Menunggu izin dari pengguna komputer itu…");
  ASSERT_TRUE(tungguSampai([&] { return p_->cuplikan().sandi == 2; }));
  GambarUji g = desktop(320, 200);
  kirimGambar(g);
  cocokKanvas(g);
  p_->kirim({{"t", "m"}, {"x", 3}, {"y", 4}});
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"m","x":3,"y":4})") << "plain, as the host reads it";
}

// A partner this viewer reached encrypted before now answers without the handshake (a relay
// that takes the offer away): the viewer refuses the session and says why.
TEST_F(PenontonSesiUji, PartnerYangDikenalTanpaSandiDitolak) {
  atur_.sandi = true;
  mulaiSesi();
  // Remembered before the host's first answer arrives, which is when the viewer looks.
  Kenalan lama{
      .toko = "KAVR!0123456789abcdef0123", .publik = {}, .nama = "meja-tuan", .kode = kode_};
  lama.publik.fill(7);
  ASSERT_TRUE(DaftarKenal().ingat(lama));
  kirimTuan("remote_info", "Menunggu izin dari pengguna komputer itu…");
  EXPECT_EQ(akhir_.ambil(10s), std::string(kSandiHilang));
  Pesan m = bacaTuan();
  while (m.Jenis == "remote_input") m = bacaTuan();  // the offer
  EXPECT_EQ(m.Jenis, "remote_henti");
}

TEST_F(PenontonSesiUji, PotonganFileTidakDihitungBingkaiRusakTetapDiakui) {
  mulaiSesi();
  const std::uint8_t potongan[] = {2, 1, 0, 0, 0, 'a', 'b', 'c'};
  kirimLayar(potongan);
  GambarUji g = desktop(320, 200);
  kirimGambar(g);
  cocokKanvas(g);
  // The frame's acknowledgement is the only one: the loop writes it after painting, so take it
  // before the input this task sends; nothing else comes before that input.
  auto ackBingkai = masukTuan_.ambil(10s);
  ASSERT_TRUE(ackBingkai);
  EXPECT_EQ(ackBingkai->Jenis, "remote_ack");
  p_->kirim({{"t", "m"}, {"x", 0}, {"y", 0}});
  EXPECT_EQ(bacaTuan().Jenis, "remote_input");
  EXPECT_EQ(ack_, 0);

  // A frame that cannot be decoded is acknowledged and leaves the picture as it was.
  const std::uint8_t rusak[] = {3, 0x40, 0x01, 0xC8, 0x00, 5, 0, 9, 9};
  kirimLayar(rusak);
  auto ack = masukTuan_.ambil(10s);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->Jenis, "remote_ack");
  EXPECT_EQ(p_->cuplikan().nomor, terkirim_);
  EXPECT_TRUE(p_->salinPiksel() == g.data);
}

TEST_F(PenontonSesiUji, StatistikPerDetak) {
  mulaiSesi();
  // Four undecodable 10 KiB payloads: counted like any frame, however the ticks split them.
  std::vector<std::uint8_t> isi(10240, 0xAB);
  isi[0] = 9;
  for (int i = 0; i < 4; ++i) kirimLayar(isi);
  auto jumlah = [&] {
    std::lock_guard k(detakMu_);
    std::pair<int, int> s{0, 0};
    for (auto [kb, f] : detak_) s.first += kb, s.second += f;
    return s;
  };
  ASSERT_TRUE(tungguSampai([&] { return jumlah().second == 4; })) << jumlah().second;
  EXPECT_EQ(jumlah().first, 40);
  // Later ticks report an idle second.
  std::size_t n;
  {
    std::lock_guard k(detakMu_);
    n = detak_.size();
  }
  ASSERT_TRUE(tungguSampai([&] {
    std::lock_guard k(detakMu_);
    return detak_.size() > n + 1;
  }));
  {
    std::lock_guard k(detakMu_);
    EXPECT_EQ(detak_.back(), (std::pair<int, int>{0, 0}));
  }
  EXPECT_EQ(p_->cuplikan().kbps, 0);
  EXPECT_EQ(p_->cuplikan().fps, 0);
}

class SelesaiDariTuanUji
    : public PenontonSesiUji,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(SelesaiDariTuanUji, TeksAkhir) {
  const auto [pesan, teks] = GetParam();
  mulaiSesi();
  kirimTuan("remote_selesai", pesan);
  EXPECT_EQ(akhir_.ambil(10s), teks);
  { EXPECT_EQ(p_->cuplikan().selesai, teks); }
  loop_.join();
  EXPECT_FALSE(akhir_.ambil(50ms));  // akhir ran once
  // The link is closed: the relay holds no viewer link any more.
  EXPECT_TRUE(tungguSampai([&] { return relay_.server().statistik().penonton == 0; }));
}

INSTANTIATE_TEST_SUITE_P(DenganDanTanpaTeks, SelesaiDariTuanUji,
                         ::testing::Values(std::pair{"Ditolak oleh pengguna komputer itu",
                                                     "Ditolak oleh pengguna komputer itu"},
                                           std::pair{"", "Vevize selesai"}),
                         [](const auto& i) {
                           return std::string(*i.param.first ? "DenganTeks" : "TanpaTeks");
                         });

TEST_F(PenontonSesiUji, PenggunaMenutup) {
  mulaiSesi();
  auto mulai = Jam::now();
  p_->tutup();
  p_->tutup();  // a second close changes nothing
  Pesan henti = bacaTuan();
  EXPECT_EQ(henti.Jenis, "remote_henti");
  EXPECT_EQ(akhir_.ambil(10s), "");
  EXPECT_GE(Jam::now() - mulai, 90ms);  // the link stayed open for the stop request
  EXPECT_TRUE(p_->cuplikan().ditutup);
  EXPECT_EQ(p_->cuplikan().selesai, "");
}

TEST_F(PenontonSesiUji, RelayPergi) {
  mulaiSesi();
  relay_.server().henti();
  EXPECT_EQ(akhir_.ambil(10s), "Sambungan ke server Kavra terputus");
  EXPECT_EQ(p_->cuplikan().selesai, "Sambungan ke server Kavra terputus");
}

TEST_F(PenontonSesiUji, PenjagaDiamMenutupLinkSepi) {
  ASSERT_TRUE(relay_.mulaiRelay(10min));  // no pings: the link falls silent
  atur_.sambung.detakJaga = 20ms;
  atur_.sambung.diamMaks = 200ms;
  mulaiSesi();
  auto mulai = Jam::now();
  EXPECT_EQ(akhir_.ambil(10s), "Sambungan ke server Kavra terputus");
  EXPECT_GE(Jam::now() - mulai, 150ms);
}

}  // namespace
}  // namespace kavra

namespace kavra {
namespace {

// The viewer takes up the host's offer of copy, compact and video boxes; once the compact stream
// breaks it goes on without compact boxes and asks for a whole picture.
TEST_F(PenontonSesiUji, TawaranTambahanDijawabDanRingkasDilepasSaatRusak) {
  mulaiSesi();
  kirimTuan("remote_teks", R"({"jenis":"layar_tambahan","kode":[3,4,5]})");
  Pesan jawab = bacaTuan();
  EXPECT_EQ(jawab.Jenis, "remote_input");
  EXPECT_EQ(jawab.Teks, R"({"t":"layar_tambahan","x":56})");

  const std::vector<std::uint8_t> sampah = {9, 9, 9, 9, 9};
  kirimLayar(uji::RakitBingkai(64, 32, 1).kotak(0, 0, 8, 8, kKodeRingkas, sampah).b);
  Pesan lepas = bacaTuan();
  EXPECT_EQ(lepas.Jenis, "remote_input");
  EXPECT_EQ(lepas.Teks, R"({"t":"layar_tambahan","x":40})");
  Pesan opsi = bacaTuan();
  EXPECT_EQ(opsi.Jenis, "remote_opsi");
  EXPECT_EQ(opsi.Teks, "otomatis");

  // The session goes on: frames still paint, and a later broken box asks for nothing more.
  kirimLayar(uji::RakitBingkai(64, 32, 1).kotak(0, 0, 8, 8, kKodeRingkas, sampah).b);
  GambarUji g = desktop(800, 600);
  kirimGambar(g);
  cocokKanvas(g);
  p_->kirim({{"t", "layar"}, {"x", 0}});
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"layar","x":0})");
}

// A viewer set to refuse video answers for the other codes only. A video box it cannot decode
// asks for a keyframe once per loss, and the session goes on.
TEST_F(PenontonSesiUji, VideoDitolakAtauRusakMemintaKunciSesiBerlanjut) {
  atur_.video = false;
  mulaiSesi();
  kirimTuan("remote_teks", R"({"jenis":"layar_tambahan","kode":[3,4,5]})");
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"layar_tambahan","x":24})");

  const std::vector<std::uint8_t> rusak = {0, 3, 0, 0, 0, 0x9D, 0x01, 0x2A, 7, 7};
  for (int i = 0; i < 2; ++i) {
    kirimLayar(uji::RakitBingkai(64, 32, 1).kotak(0, 0, 32, 16, kKodeVideo, rusak).b);
  }
  terkirim_ += 2;  // a video box that fails is skipped: its message still applies
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"layar_kunci"})");
  GambarUji g = desktop(800, 600);
  kirimGambar(g);
  cocokKanvas(g);
  p_->kirim({{"t", "layar"}, {"x", 0}});
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"layar","x":0})") << "one request for the lost stream";
}

TEST_F(PenontonSesiUji, TawaranTambahanTidakDijawabBilaDimatikan) {
  atur_.tambahan = false;
  mulaiSesi();
  kirimTuan("remote_teks", R"({"jenis":"layar_tambahan","kode":[3,4]})");
  p_->kirim({{"t", "layar"}, {"x", 0}});
  EXPECT_EQ(bacaTuan().Teks, R"({"t":"layar","x":0})");
}

}  // namespace
}  // namespace kavra
