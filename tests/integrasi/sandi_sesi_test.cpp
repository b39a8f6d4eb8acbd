// End-to-end encryption through a relay in between that the test controls: the relay sees only
// sealed payloads, a relay that runs its own handshakes shows different check strings and a
// known partner is not let in, a changed, dropped, repeated or moved message ends the session
// with its reason and is not applied, and a peer without the handshake gets today's session,
// marked as not encrypted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "bantu/berkas_uji.h"
#include "bantu/gambar_uji.h"
#include "bantu/perantara_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "berkas/pengaturan_berkas.h"
#include "dasar/antrian.h"
#include "dasar/id_aplikasi.h"
#include "kodek/kanvas.h"
#include "penonton/penonton.h"
#include "platform/papan_teks.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"
#include "protokol/base64.h"
#include "sandi/jabat_xx.h"
#include "sandi/kunci.h"
#include "sandi/saluran_sandi.h"
#include "tuan/agen_tuan.h"
#include "tuan/izin.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using uji::GambarUji;

GambarUji layarTuan(std::uint32_t kotak) {
  GambarUji g(160, 96, 0x2D5A88);
  g.kotak(10, 10, 150, 40, kotak);
  g.tulisan(12, 50, 150, 90, 0xFFFFFF, 5);
  return g;
}

// A relay that answers each side's handshake with its own key and then reads and re-seals
// everything in between, as someone holding the relay could.
class Penyadap {
 public:
  Penyadap() : kunci_(*buatPasanganKunci()) {}

  std::vector<Pesan> ubah(int tautan, ArahUji arah, Pesan p) {
    std::lock_guard k(mu_);
    if (arah == ArahUji::KeRelay && p.Jenis == "halo_tamu" &&
        p.Fitur == std::vector<std::string>{"lihat"}) {
      penonton_ = tautan;
    }
    if (tautan != penonton_) return {std::move(p)};
    if (arah == ArahUji::KeRelay && p.Jenis == "remote_input") {
      if (auto m = bacaJabat(p.Teks, "t")) return {jabatDariPenonton(std::move(p), *m)};
    }
    if (arah == ArahUji::DariRelay && p.Jenis == "remote_teks") {
      if (auto m = bacaJabat(p.Teks, "jenis")) {
        auto toko = keTuan_->baca(*m);
        p.Teks = teksJabat("jenis", *kePenonton_->tulis(*toko));
        return {std::move(p)};
      }
    }
    if (!dariPenonton_ || !jenisTerenkripsi(p.Jenis)) return {std::move(p)};
    if (p.Jenis == "remote_selesai" && !p.Teks.starts_with(kAwalanSandi)) return {std::move(p)};
    const bool keRelay = arah == ArahUji::KeRelay;
    EXPECT_TRUE(bukaPesan(keRelay ? *dariPenonton_ : *dariTuan_, p)) << p.Jenis;
    if (p.Jenis != "remote_layar") dibaca_.push_back(p.Teks);
    EXPECT_TRUE(segelPesan(keRelay ? *keTuanKirim_ : *kePenontonKirim_, p));
    return {std::move(p)};
  }

  // The texts the relay read in the clear.
  std::vector<std::string> dibaca() {
    std::lock_guard k(mu_);
    return dibaca_;
  }

 private:
  Pesan jabatDariPenonton(Pesan p, const std::vector<std::uint8_t>& m) {
    if (!kePenonton_) {
      kePenonton_.emplace(*JabatXX::penanggap(kunci_, kPrologSandi));
      EXPECT_TRUE(kePenonton_->baca(m));
      // Towards the host it promises what it will send as the viewer (whose ID it claims).
      keTuan_.emplace(*JabatXX::pemrakarsa(kunci_, kPrologSandi));
      p.Teks = teksJabat("t", *keTuan_->tulis(janjiPenonton(kunci_.publik, muatanKeTuan_)));
      return p;
    }
    EXPECT_TRUE(kePenonton_->baca(m));
    p.Teks = teksJabat("t", *keTuan_->tulis(muatanKeTuan_));
    auto [keV, dariV] = kePenonton_->pisah();
    auto [keH, dariH] = keTuan_->pisah();
    kePenontonKirim_.emplace(std::move(keV));
    dariPenonton_.emplace(std::move(dariV));
    keTuanKirim_.emplace(std::move(keH));
    dariTuan_.emplace(std::move(dariH));
    return p;
  }

  std::mutex mu_;
  PasanganKunci kunci_;
  const std::vector<std::uint8_t> muatanKeTuan_ = muatanPenonton(idAplikasi());
  int penonton_ = -1;
  std::optional<JabatXX> kePenonton_, keTuan_;
  std::optional<SandiArah> kePenontonKirim_, dariPenonton_, keTuanKirim_, dariTuan_;
  std::vector<std::string> dibaca_;
};

class SandiSesiUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-sandi", .izinOtomatis = false}));
    const std::string a = relay_.alamat();
    ASSERT_TRUE(
        perantara_.mulai(static_cast<std::uint16_t>(std::stoi(a.substr(a.rfind(':') + 1)))));
    ::setenv("REMOTE_KAVRA_RELAY", perantara_.alamat().c_str(), 1);

    PengaturanBerkas b;
    b.desktop = (relay_.folder() / "meja").string();
    b.areaTempel = (relay_.folder() / "tempel").string();
    b.unduh = (relay_.folder() / "unduh").string();
    b.sementara = (relay_.folder() / "sementara").string();
    aturPengaturanBerkas(b);
    PengaturanSuntik s;
    s.jedaTempel = 0us;
    aturPengaturanSuntik(s);
    plat_ = std::make_shared<PlatformUji>();
    plat_->aturLayar({BatasLayar{0, 0, 160, 96}}, 0);
    pasangPlatform(plat_);
    papan_ = std::make_shared<PapanUji>();
    pasangPapan(papan_);
    pelukis_ = std::jthread([this](std::stop_token st) {
      while (!st.stop_requested()) {
        std::vector<std::uint8_t> px;
        {
          std::lock_guard k(gambarMu_);
          px = gambar_.data;
        }
        if (plat_->berjalan()) plat_->lukis(px);
        std::this_thread::sleep_for(10ms);
      }
    });
    PengaturanTuan t;
    t.tungguGagal = t.tungguTolak = t.tungguDimatikan = t.tungguPutus = 50ms;
    t.tungguTawaranSandi = 500ms;
    tuan_ = std::make_unique<AgenTuan>(t);
    tuan_->mulai();
    ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));
    kode_ = tuan_->cuplikan().kode;
  }

  void TearDown() override {
    tuan_ = {};
    for (auto& [p, loop] : penonton_) {
      p->putuskan();
      loop.join();
    }
    penonton_.clear();
    pelukis_ = {};
    perantara_.henti();
    relay_.henti();
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
    pasangPapan(nullptr);
    pasangPlatform(nullptr);
    aturPengaturanSuntik({});
    aturPengaturanBerkas({});
  }

  std::shared_ptr<Penonton> sambung(bool sandi = true) {
    PengaturanPenonton a;
    a.tundaTutup = 50ms;
    a.sandi = sandi;
    auto p = sambungPenonton(kode_, a);
    EXPECT_TRUE(p) << p.error().teks;
    if (!p) return nullptr;
    (*p)->dengar({.papan = [this](const std::string& t) { papanPenonton_.taruh(t); },
                  .akhir = [this](const std::string& t) { akhir_.taruh(t); }});
    std::thread loop([v = *p] { v->jalankan(); });
    penonton_.emplace_back(*p, std::move(loop));
    return *p;
  }

  // The pending request as the main window shows it.
  CuplikanTuan tungguPrompt() {
    EXPECT_TRUE(tungguSampai([this] { return !tuan_->cuplikan().izinNama.empty(); }));
    return tuan_->cuplikan();
  }

  bool hidup(Penonton& p) {
    return tungguSampai([&] { return p.salinPiksel() == gambar_.data; });
  }

  RelayLokalUji relay_;
  PerantaraUji perantara_;
  std::shared_ptr<PlatformUji> plat_;
  std::shared_ptr<PapanUji> papan_;
  std::mutex gambarMu_;
  GambarUji gambar_ = layarTuan(0xC03020);
  std::jthread pelukis_;
  std::unique_ptr<AgenTuan> tuan_;
  std::string kode_;
  std::vector<std::pair<std::shared_ptr<Penonton>, std::thread>> penonton_;
  Antrian<std::string> akhir_{8};
  Antrian<std::string> papanPenonton_{8};
};

// True when `isi` holds `rahasia` itself or in Base64 at any alignment.
bool memuat(const std::string& isi, const std::string& rahasia) {
  if (isi.find(rahasia) != std::string::npos) return true;
  for (std::size_t geser = 0; geser < 3; ++geser) {
    const std::string s = rahasia.substr(geser);
    std::string b = keBase64({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    b.resize(b.size() - 4);  // the last group depends on what follows
    if (isi.find(b) != std::string::npos) return true;
  }
  return false;
}

// What the relay forwards of a session, with and without the handshake. Encrypted, the typed
// and copied texts, the file's bytes and the screen's frames are nowhere in it and every session
// payload is sealed; the same session without the handshake shows all of them, which proves the
// search, and both people are told it is not encrypted end to end.
class SandiRekamUji : public SandiSesiUji, public ::testing::WithParamInterface<bool> {};

TEST_P(SandiRekamUji, RelayHanyaMembawaIsiTersegel) {
  const bool sandi = GetParam();
  auto p = sambung(sandi);
  ASSERT_TRUE(p);
  const CuplikanTuan prompt = tungguPrompt();
  if (sandi) {
    ASSERT_TRUE(tungguSampai([&] { return p->cuplikan().sandi == 1; }));
    EXPECT_EQ(prompt.izinPeriksa, p->cuplikan().periksa) << "both people read the same digits";
    EXPECT_EQ(prompt.izinPeriksa.size(), 7u);
    EXPECT_EQ(prompt.izinPeringatan, "");
  } else {
    EXPECT_EQ(prompt.izinPeriksa, "");
    EXPECT_EQ(prompt.izinPeringatan, kTanpaSandi);
  }
  tuan_->jawabIzin(true);
  ASSERT_TRUE(hidup(*p));

  const std::string ketik = "ketikan-rahasia-4417-tempel";
  p->kirim({{"t", "tempel"}, {"teks", ketik}});
  ASSERT_TRUE(tungguSampai([&] { return papan_->baca() == ketik; }));
  const std::string salin = "papan-rahasia-31337-salin";
  papan_->atur(salin);
  EXPECT_EQ(papanPenonton_.ambil(20s), salin);
  std::string isiFile = "isi-file-rahasia-";
  while (isiFile.size() < 3000) isiFile += "baris berkas " + std::to_string(isiFile.size()) + "\n";
  const fs::path asal = relay_.folder() / "lokal.txt";
  uji::tulisFile(asal, isiFile);
  p->kirimFiles({asal});
  // The pasted file lands in a fresh folder of the host's paste area.
  ASSERT_TRUE(tungguSampai([&] {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(relay_.folder() / "tempel", ec)) {
      if (e.path().filename() == "lokal.txt" && fs::file_size(e.path()) == isiFile.size()) {
        return true;
      }
    }
    return false;
  }));
  {
    std::lock_guard k(gambarMu_);
    gambar_ = layarTuan(0x30C050);
  }
  ASSERT_TRUE(hidup(*p));

  std::string semua;
  int tersegel = 0, polos = 0, bingkaiTerbaca = 0;
  for (const BingkaiPerantaraUji& b : perantara_.rekaman()) {
    const Pesan& m = b.pesan;
    semua += m.Teks;
    semua.append(m.Bin.begin(), m.Bin.end());
    if (!jenisTerenkripsi(m.Jenis)) continue;
    if (bacaJabat(m.Teks, "t") || bacaJabat(m.Teks, "jenis")) continue;
    if (m.Jenis == "remote_layar") {
      Kanvas k;
      if (k.gambar(m.Bin.span())) ++bingkaiTerbaca;
    } else if (m.Teks.empty() && !m.Bin.empty()) {
      // The viewer's file chunks travel as bytes: in the clear they hold the file's text.
      const std::string isi(m.Bin.begin(), m.Bin.end());
      ++(isi.find(isiFile.substr(0, 40)) == std::string::npos ? tersegel : polos);
    } else if (m.Teks.starts_with(kAwalanSandi)) {
      ++tersegel;
    } else {
      ++polos;
    }
  }
  for (const std::string& rahasia : {ketik, salin, isiFile.substr(0, 40)}) {
    EXPECT_EQ(memuat(semua, rahasia), !sandi) << rahasia;
  }
  if (sandi) {
    EXPECT_EQ(polos, 0);
    EXPECT_GT(tersegel, 5);
    EXPECT_EQ(bingkaiTerbaca, 0);
  } else {
    EXPECT_EQ(tersegel, 0);
    EXPECT_GT(bingkaiTerbaca, 0);
    EXPECT_EQ(semua.find("e2e"), std::string::npos) << "the older viewer's wire is today's";
  }
}

INSTANTIATE_TEST_SUITE_P(Sesi, SandiRekamUji, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "Terenkripsi" : "PenontonLama"; });

// A relay that runs its own handshake with each side: the two check strings differ (the people
// comparing them see it), and a partner known from an earlier session shows the key warning on
// both sides and is never let in without the local user.
TEST_F(SandiSesiUji, PenyadapDiTengahTerlihatDariKodePemeriksaDanKunciBerubah) {
  auto penyadap = std::make_shared<Penyadap>();
  perantara_.aturUbah(
      [penyadap](int t, ArahUji a, Pesan m) { return penyadap->ubah(t, a, std::move(m)); });
  auto p = sambung();
  ASSERT_TRUE(p);
  CuplikanTuan prompt = tungguPrompt();
  ASSERT_TRUE(tungguSampai([&] { return p->cuplikan().sandi == 1; }));
  EXPECT_NE(prompt.izinPeriksa, p->cuplikan().periksa);
  EXPECT_EQ(prompt.izinPeringatan, "") << "first contact: nothing to compare with";
  EXPECT_FALSE(p->cuplikan().kunciBerubah);
  // Let in without comparing: the relay reads the session.
  tuan_->jawabIzin(true);
  ASSERT_TRUE(hidup(*p));
  p->kirim({{"t", "tempel"}, {"teks", "dibaca-penyadap"}});
  ASSERT_TRUE(tungguSampai([&] { return papan_->baca() == "dibaca-penyadap"; }));
  EXPECT_TRUE(std::ranges::any_of(penyadap->dibaca(), [](const std::string& t) {
    return t.find("dibaca-penyadap") != std::string::npos;
  }));
  p->tutup();
  ASSERT_TRUE(akhir_.ambil(10s));

  // A session without the relay in between: both sides had remembered the relay's key, so both
  // warn; the local user, having compared the digits, lets the partner in and its real key is
  // remembered on both sides.
  perantara_.aturUbah({});
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  auto jujur = sambung();
  prompt = tungguPrompt();
  EXPECT_EQ(prompt.izinPeringatan, "Kunci komputer ini berubah") << "never granted by itself";
  ASSERT_TRUE(tungguSampai([&] { return jujur->cuplikan().sandi == 1; }));
  EXPECT_TRUE(jujur->cuplikan().kunciBerubah);
  EXPECT_EQ(prompt.izinPeriksa, jujur->cuplikan().periksa);
  tuan_->jawabIzin(true);
  ASSERT_TRUE(hidup(*jujur));
  jujur->tutup();
  ASSERT_TRUE(akhir_.ambil(10s));
  ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));

  // The relay in between again: the known partner's key changed on both sides; the automatic
  // grant does not apply and the local user refuses.
  auto lagi = std::make_shared<Penyadap>();
  perantara_.aturUbah([lagi](int t, ArahUji a, Pesan m) { return lagi->ubah(t, a, std::move(m)); });
  auto q = sambung();
  prompt = tungguPrompt();
  EXPECT_EQ(prompt.izinPeringatan, "Kunci komputer ini berubah");
  ASSERT_TRUE(tungguSampai([&] { return q->cuplikan().sandi == 1; }));
  EXPECT_TRUE(q->cuplikan().kunciBerubah);
  EXPECT_NE(prompt.izinPeriksa, q->cuplikan().periksa);
  tuan_->jawabIzin(false);
  EXPECT_EQ(akhir_.ambil(10s), "Ditolak oleh pengguna komputer itu");
}

// A relay that takes the viewer's offer away from a partner known as encrypted: the host, seeing
// no offer, answers plainly, and the viewer refuses.
TEST_F(SandiSesiUji, TawaranYangDibuangRelayDitolakPenonton) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  auto p = sambung();
  ASSERT_TRUE(hidup(*p));
  p->tutup();
  ASSERT_TRUE(akhir_.ambil(10s));
  ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));

  perantara_.aturUbah([](int, ArahUji a, Pesan m) -> std::vector<Pesan> {
    if (a == ArahUji::KeRelay && m.Jenis == "remote_input" && bacaJabat(m.Teks, "t")) return {};
    return {std::move(m)};
  });
  auto q = sambung();
  EXPECT_EQ(akhir_.ambil(10s), std::string(kSandiHilang));
  EXPECT_NE(q->cuplikan().sandi, 1);
}

enum class Rusak { BalikBit, Buang, Ulang, Tukar };

struct KasusRusak {
  const char* nama;
  Rusak rusak;
};

class SandiRusakUji : public SandiSesiUji, public ::testing::WithParamInterface<KasusRusak> {};

// The relay changes, drops, repeats or moves one sealed paste on its way to the host: the host
// ends the session with the reason, the viewer hears it, and the message (and all after it) is
// never applied. A repeated paste is the genuine one the first time; it may still land before
// the session is taken down, but never twice.
TEST_P(SandiRusakUji, PesanPenontonYangDiubahRelayMengakhiriSesi) {
  const KasusRusak k = GetParam();
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  auto p = sambung();
  ASSERT_TRUE(hidup(*p));
  struct Keadaan {
    std::mutex mu;
    int masukan = 0;
    std::optional<Pesan> tahan;
  };
  auto st = std::make_shared<Keadaan>();
  perantara_.aturUbah([st, k](int, ArahUji a, Pesan m) -> std::vector<Pesan> {
    if (a != ArahUji::KeRelay || m.Jenis != "remote_input") return {std::move(m)};
    std::lock_guard g(st->mu);
    const int n = ++st->masukan;
    if (n > 2) return {std::move(m)};
    switch (k.rusak) {
      case Rusak::BalikBit:
        if (n == 1) m.Teks[10] = m.Teks[10] == 'A' ? 'B' : 'A';
        return {std::move(m)};
      case Rusak::Buang:
        if (n == 1) return {};
        return {std::move(m)};
      case Rusak::Ulang:
        if (n == 1) return {m, m};
        return {std::move(m)};
      case Rusak::Tukar:
        if (n == 1) {
          st->tahan = std::move(m);
          return {};
        }
        return {std::move(m), std::move(*st->tahan)};
    }
    return {std::move(m)};
  });
  plat_->kosongkanCatatan();
  p->kirim({{"t", "tempel"}, {"teks", "tempel-satu"}});
  p->kirim({{"t", "tempel"}, {"teks", "tempel-dua"}});
  EXPECT_EQ(akhir_.ambil(10s), std::string(kGalatSandiRusak));
  ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));
  EXPECT_NE(papan_->baca(), "tempel-dua");
  const auto catatan = plat_->catatanTeks();
  const auto tempel = std::ranges::count_if(
      catatan, [](const std::string& c) { return c.find("w86") != std::string::npos; });
  if (k.rusak == Rusak::Ulang) {
    EXPECT_LE(tempel, 2) << "pressed and released once at most";
  } else {
    EXPECT_NE(papan_->baca(), "tempel-satu");
    EXPECT_EQ(tempel, 0) << ::testing::PrintToString(catatan);
  }
}

INSTANTIATE_TEST_SUITE_P(Relay, SandiRusakUji,
                         ::testing::Values(KasusRusak{"BalikBit", Rusak::BalikBit},
                                           KasusRusak{"Buang", Rusak::Buang},
                                           KasusRusak{"Ulang", Rusak::Ulang},
                                           KasusRusak{"Tukar", Rusak::Tukar}),
                         [](const auto& i) { return std::string(i.param.nama); });

// The same on the way to the viewer: a screen frame with one bit changed ends the session there
// and is never painted.
TEST_F(SandiSesiUji, BingkaiYangDiubahRelayTidakDilukisPenonton) {
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  auto p = sambung();
  ASSERT_TRUE(hidup(*p));
  perantara_.aturUbah([](int, ArahUji a, Pesan m) -> std::vector<Pesan> {
    if (a == ArahUji::DariRelay && m.Jenis == "remote_layar" && m.Bin.size() > 20) {
      std::vector<std::uint8_t> b(m.Bin.begin(), m.Bin.end());
      b[b.size() / 2] ^= 0x01;
      m.Bin = Bita(std::move(b));
    }
    return {std::move(m)};
  });
  const std::vector<std::uint8_t> sebelum = gambar_.data;
  {
    std::lock_guard k(gambarMu_);
    gambar_ = layarTuan(0x3050C0);
  }
  EXPECT_EQ(akhir_.ambil(10s), std::string(kGalatSandiRusak));
  EXPECT_TRUE(p->salinPiksel() == sebelum) << "the changed frame was not painted";
}

}  // namespace
}  // namespace kavra
