// The host agent registered at the real relay on loopback, on the test platform, with a small
// test viewer: registration, the access prompt's outcomes, a session's frames and its end, file
// commands, a bad screen-service greeting, and a lost relay link.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/platform_uji.h"
#include "protokol/penulis.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"
#include "tuan/agen_tuan.h"
#include "tuan/izin.h"
#include "tuan/sesi_remote.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A test viewer: greets with "lihat" and reads the session's frames, skipping pings.
struct Penonton {
  SambunganRelay link;

  Hasil<Pesan> baca() {
    for (;;) {
      auto p = link.baca->Baca();
      if (!p || p->Jenis != "ping") return p;
    }
  }
  // Reads until a frame of kind `jenis`; the frames before it are dropped.
  Hasil<Pesan> bacaSampai(const std::string& jenis) {
    for (;;) {
      auto p = baca();
      if (!p || p->Jenis == jenis) return p;
    }
  }
  void kirim(const std::string& jenis, const std::string& teks = "") {
    Pesan p;
    p.Jenis = jenis;
    p.Teks = teks;
    ASSERT_TRUE(link.tulis->Tulis(p));
  }
  ~Penonton() {
    if (link.mentah) link.mentah->tutup();
  }
};

class TuanSesiUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai(
        {.awalan = "kavra-tuan", .ping = pingRelay_, .izinOtomatis = false, .bukaLog = false}));
    plat_ = std::make_shared<PlatformUji>();
    plat_->aturLayar({BatasLayar{0, 0, 256, 128}}, 0);
    pasangPlatform(plat_);
    pelukis_ = std::jthread([this](std::stop_token st) { lukisTerus(st); });
  }

  void TearDown() override {
    tuan_ = {};  // stops the host loop and joins its tasks
    pelukis_ = {};
    relay_.henti();
    pasangPlatform(nullptr);
  }

  // Starts the host agent and waits for its code.
  std::string mulaiTuan() {
    tuan_ = std::make_unique<AgenTuan>(atur_);
    tuan_->mulai();
    EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));
    auto c = tuan_->cuplikan();
    EXPECT_EQ(c.pesan, "Tersambung ke server Kavra");
    EXPECT_EQ(c.kode.size(), 6u) << c.kode;
    return c.kode;
  }

  std::unique_ptr<Penonton> sambungPenonton(const std::string& kode) {
    auto info = std::map<std::string, std::string>{
        {"komputer", "  meja-penonton "}, {"os", "Linux"}, {"pengguna", "budi"}};
    info["kode"] = kode;
    info["opsi"] = "otomatis";
    auto link = sambungTamu({"lihat"}, info);
    EXPECT_TRUE(link) << link.error().teks;
    if (!link) return nullptr;
    auto v = std::make_unique<Penonton>();
    v->link = std::move(*link);
    return v;
  }

  // Keeps the test screen changing while capture runs, so frames keep coming.
  void lukisTerus(std::stop_token st) {
    std::vector<std::uint8_t> bgra;
    for (int n = 0; !st.stop_requested(); ++n) {
      int w = 0, h = 0;
      plat_->ukuranTangkap(w, h);
      if (plat_->berjalan() && w > 0 && h > 0) {
        bgra.assign(static_cast<std::size_t>(w) * h * 4, 0);
        for (std::size_t i = 0; i < bgra.size(); ++i) {
          bgra[i] = static_cast<std::uint8_t>((i / 4 % w) * 3 + n * 17 + i % 4 * 50);
        }
        plat_->lukis(bgra);
      }
      std::this_thread::sleep_for(15ms);
    }
  }

  std::chrono::milliseconds pingRelay_{50};
  PengaturanTuan atur_ = [] {
    PengaturanTuan a;
    a.tungguGagal = a.tungguTolak = a.tungguDimatikan = a.tungguPutus = 50ms;
    a.batasTerima = 5s;
    a.batasHalo = 5s;
    // The scripted viewers here offer no end-to-end handshake; the host waits briefly for one.
    a.tungguTawaranSandi = 50ms;
    return a;
  }();
  RelayLokalUji relay_;
  std::shared_ptr<PlatformUji> plat_;
  std::jthread pelukis_;
  std::unique_ptr<AgenTuan> tuan_;
};

TEST_F(TuanSesiUji, SesiDiizinkanMengalirkanBingkaiDanBerakhirSekali) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  atur_.jendelaStatistikUji = 100ms;
  const auto log = relay_.data() / "remote-kavra.log";
  ASSERT_TRUE(logBuka(log.string()));
  auto v = sambungPenonton(mulaiTuan());
  ASSERT_TRUE(v);
  auto p = v->baca();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Jenis, "remote_info");
  EXPECT_EQ(p->Teks, "Menunggu izin dari pengguna komputer itu…");
  p = v->baca();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Teks, "tersambung: Linux");
  EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama == "meja-penonton"; }));

  // Without acknowledgements at most four frame messages come, however long the screen changes.
  int layar = 0;
  // The relay's pings every 50 ms keep the reads short.
  for (auto akhir = Jam::now() + 600ms; Jam::now() < akhir;) {
    auto q = v->link.baca->Baca();
    ASSERT_TRUE(q) << q.error().teks;
    if (q->Jenis == "remote_layar") ++layar;
  }
  EXPECT_GE(layar, 1);
  EXPECT_LE(layar, 4);
  for (int i = 0; i < layar; ++i) v->kirim("remote_ack");
  ASSERT_TRUE(v->bacaSampai("remote_layar")) << "acknowledged frames let more through";

  // A file command the file service does not take is answered by the broker; a pointer event
  // reaches the desktop.
  v->kirim("remote_input", R"({"t":"folder_cek","id":7})");
  p = v->bacaSampai("remote_teks");
  while (p && nlohmann::json::parse(p->Teks).value("jenis", "") != "file_galat") {
    p = v->bacaSampai("remote_teks");
  }
  ASSERT_TRUE(p);
  EXPECT_EQ(nlohmann::json::parse(p->Teks),
            nlohmann::json::parse(R"({"id":7,"jenis":"file_galat","pesan":")" +
                                  std::string(kFileBelum) + "\"}"));
  plat_->kosongkanCatatan();
  v->kirim("remote_input", R"({"t":"m","k":0,"x":10,"y":20})");
  EXPECT_TRUE(plat_->tungguCatatan(1, 5s));

  // Two stop requests end the session once.
  v->kirim("remote_henti");
  v->kirim("remote_henti");
  int selesai = 0;
  while (auto q = v->baca()) {
    if (q->Jenis != "remote_selesai") continue;
    ++selesai;
    EXPECT_EQ(q->Teks, "dihentikan yang meremote");
  }
  EXPECT_EQ(selesai, 1);
  EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));
  EXPECT_TRUE(tuan_->semuaSesi().empty());

  logTutup();
  std::ifstream f(log);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(
      std::regex_search(isi, std::regex(R"(remote \d+ dimulai oleh meja-penonton \(Linux\)\n)")))
      << isi;
  EXPECT_TRUE(std::regex_search(isi, std::regex(R"(remote \d+: \d+ gambar \d+ KB dalam \d+s\n)")))
      << isi;
  EXPECT_TRUE(
      std::regex_search(isi, std::regex(R"(remote \d+ selesai: dihentikan yang meremote\n)")));
}

TEST_F(TuanSesiUji, HasilPermintaanSampaiKePenonton) {
  struct Kasus {
    const char* nama;
    std::function<void(Penonton&)> lakukan;
    std::chrono::milliseconds batasIzin;
    std::string alasan;
  } kasus[] = {
      {"tolak", [this](Penonton&) { tuan_->jawabIzin(false); }, 10s, kIzinDitolak},
      {"batal", [](Penonton& v) { v.kirim("remote_henti"); }, 10s, kIzinDitolak},
      {"habis", [](Penonton&) {}, 150ms, kIzinHabis},
  };
  for (auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    atur_.batasIzin = k.batasIzin;
    auto v = sambungPenonton(mulaiTuan());
    ASSERT_TRUE(v);
    ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().izinNama == "meja-penonton"; }));
    k.lakukan(*v);
    EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().izinNama.empty(); }));
    if (std::string(k.nama) != "batal") {
      auto p = v->bacaSampai("remote_selesai");
      ASSERT_TRUE(p);
      EXPECT_EQ(p->Teks, k.alasan);
    }
    EXPECT_FALSE(plat_->berjalan()) << "nothing was captured";
    v.reset();
    tuan_ = {};
  }
}

// The agent's stop tells the viewer why, whether its session runs or its request still waits
// for the local user, and does not wait out the request's time.
TEST_F(TuanSesiUji, AgenBerhentiMemberitahuPenontonSesiDanPermintaan) {
  for (bool berjalan : {true, false}) {
    SCOPED_TRACE(berjalan ? "sesi" : "permintaan");
    if (berjalan) {
      ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
    } else {
      ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
    }
    atur_.batasIzin = 60s;
    auto v = sambungPenonton(mulaiTuan());
    ASSERT_TRUE(v);
    ASSERT_TRUE(tungguSampai([&] {
      const auto c = tuan_->cuplikan();
      return (berjalan ? c.remoteNama : c.izinNama) == "meja-penonton";
    }));
    const auto awal = Jam::now();
    tuan_.reset();
    EXPECT_LT(Jam::now() - awal, 5s);
    auto p = v->bacaSampai("remote_selesai");
    ASSERT_TRUE(p) << p.error().teks;
    EXPECT_EQ(p->Teks, "Vevize Kavra ditutup di komputer itu");
  }
  ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
}

// A viewer that withdraws while the host still waits for its encryption offer is never put to
// the local user.
TEST_F(TuanSesiUji, PenontonYangPergiSebelumDitanyaTidakDitanyakan) {
  atur_.tungguTawaranSandi = 2s;
  auto v = sambungPenonton(mulaiTuan());
  ASSERT_TRUE(v);
  v->kirim("remote_henti");
  auto p = v->bacaSampai("remote_selesai");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Teks, "dihentikan yang meremote");
  EXPECT_TRUE(tuan_->cuplikan().izinNama.empty());
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(tuan_->cuplikan().izinNama.empty()) << "no prompt afterwards either";
}

TEST_F(TuanSesiUji, SalamLayananBurukAtauTanpaIzinTangkapMengakhiriPermintaan) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  atur_.layanan = [](std::shared_ptr<Koneksi> link, const std::string& kunci, const std::string&) {
    Pesan halo;
    halo.Jenis = "layar_halo";
    halo.Kunci = kunci;
    halo.Kunci.back() = halo.Kunci.back() == '0' ? '1' : '0';
    abaikan(Penulis(link).Tulis(halo));  // the broker judges what arrives
    std::uint8_t b;
    abaikan(link->baca(std::span(&b, 1)));  // until the broker closes it
    return Hasil<void>{};
  };
  std::string kode = mulaiTuan();
  {
    auto v = sambungPenonton(kode);
    ASSERT_TRUE(v);
    auto p = v->bacaSampai("remote_selesai");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Teks, "pembantu layar tidak sah");
  }
  plat_->aturIzin(false, true);
  {
    auto v = sambungPenonton(kode);
    ASSERT_TRUE(v);
    auto p = v->bacaSampai("remote_selesai");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Teks, "Linux itu belum memberi izin Perekaman Layar untuk Vevize Kavra");
  }
  EXPECT_TRUE(tuan_->semuaSesi().empty());
  EXPECT_EQ(tuan_->cuplikan().remoteNama, "");
}

TEST_F(TuanSesiUji, TombolYangDitahanPenontonDilepasSaatSesiBerakhir) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  aturUlangSuntik();
  std::string kode = mulaiTuan();
  int x = 0;
  struct Kasus {
    const char* nama;
    std::function<void(std::unique_ptr<Penonton>&)> akhiri;
  } kasus[] = {
      {"penonton pergi", [](std::unique_ptr<Penonton>& v) { v.reset(); }},
      {"remote_henti", [](std::unique_ptr<Penonton>& v) { v->kirim("remote_henti"); }},
  };
  for (auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    auto v = sambungPenonton(kode);
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->bacaSampai("remote_layar"));
    plat_->kosongkanCatatan();
    v->kirim("remote_input", R"({"k":16,"t":"k","u":false})");
    v->kirim("remote_input", R"({"k":17,"t":"k","u":false})");
    // Far from the last press, so the click count starts again.
    v->kirim("remote_input", json{{"b", 2}, {"t", "d"}, {"x", x += 50}, {"y", 20}}.dump());
    v->kirim("remote_input", R"({"k":16,"t":"k","u":"ya"})");  // malformed: changes nothing
    ASSERT_TRUE(plat_->tungguCatatan(3, 5s));
    k.akhiri(v);
    ASSERT_TRUE(tungguSampai([&] { return plat_->catatan().size() >= 5; }))
        << plat_->catatan().size();
    std::this_thread::sleep_for(50ms);
    auto c = plat_->catatanTeks();
    EXPECT_EQ(std::vector<std::string>(c.begin() + 3, c.end()),
              (std::vector<std::string>{"naik w16 h56 m100000", "naik w17 h55 m0",
                                        "lepas kanan 0,0 k1"}));
    EXPECT_EQ(keadaanSuntik().mask, 0u);
    EXPECT_TRUE(tungguSampai([this] { return tuan_->semuaSesi().empty(); }));
  }
}

TEST_F(TuanSesiUji, KejadianDalamAtauRaksasaDibuangMurahDanBerikutnyaTetapJalan) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  const auto log = relay_.data() / "remote-kavra.log";
  ASSERT_TRUE(logBuka(log.string()));
  auto v = sambungPenonton(mulaiTuan());
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->bacaSampai("remote_layar"));
  plat_->kosongkanCatatan();
  // Nested arrays that fit the relay's frame: dropped by the screen service's reader.
  const std::size_t n = 440'000;
  v->kirim("remote_input",
           R"({"k":65,"t":"k","u":false,"z":)" + std::string(n, '[') + std::string(n, ']') + "}");
  v->kirim("remote_input", R"({"t":"m","x":3,"y":4})");
  ASSERT_TRUE(plat_->tungguCatatan(1, 10s));
  // Too long for any relay of ours, handed to the broker directly: refused unread, logged.
  auto sesi = tuan_->semuaSesi();
  ASSERT_EQ(sesi.size(), 1u);
  Pesan besar;
  besar.Jenis = "remote_input";
  besar.ID = sesi[0]->id;
  besar.Teks = R"({"t":"m","x":7,"y":8,"z":)" + std::string(5'000'000, '[') +
               std::string(5'000'000, ']') + "}";
  tuan_->terimaRemote(besar);
  v->kirim("remote_input", R"({"t":"m","x":5,"y":6})");
  ASSERT_TRUE(plat_->tungguCatatan(2, 10s));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(plat_->catatanTeks(), (std::vector<std::string>{"gerak 3,4", "gerak 5,6"}));
  logTutup();
  std::ifstream f(log);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::regex_search(
      isi, std::regex(R"(remote \d+: kejadian 10000026 B melewati batas 1048576 B, dibuang\n)")))
      << isi;
}

// The relay pings rarely and the host's watchdog is short, so the host drops its relay link
// whenever the relay stays silent: a running session ends, and the host registers again with
// its old code.
class TuanPutusUji : public TuanSesiUji {
 protected:
  void SetUp() override {
    pingRelay_ = 60s;
    atur_.sambung.detakJaga = 20ms;
    atur_.sambung.diamMaks = 1500ms;
    TuanSesiUji::SetUp();
  }
};

TEST_F(TuanPutusUji, TautanRelayHilangMenghentikanSesiDanMendaftarLagiDenganKodeLama) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  std::string kode = mulaiTuan();
  auto v = sambungPenonton(kode);
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->bacaSampai("remote_layar"));
  EXPECT_EQ(tuan_->cuplikan().remoteNama, "meja-penonton");
  // The viewer stays silent: the relay sends the host nothing more.
  auto p = v->bacaSampai("remote_selesai");
  ASSERT_TRUE(p);
  EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));
  EXPECT_TRUE(tuan_->semuaSesi().empty());
  EXPECT_TRUE(
      tungguSampai(
          [this] { return tuan_->cuplikan().pesan == "Sambungan terputus, menyambung lagi…"; },
          5s) ||
      tuan_->cuplikan().status == "siap");
  ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));
  EXPECT_EQ(tuan_->cuplikan().kode, kode) << "the old code is offered and given back";
}

}  // namespace
}  // namespace kavra
