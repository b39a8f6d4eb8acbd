/*
 * Drives sambungTamuKe and sambungTamu against RelayPalsu servers. Each one records the greeting
 * under a mutex, sends one answer or none, and then echoes frames back. The cases cover a full
 * greeting followed by echoed traffic, "siap" answers that are not JSON objects, refusals that
 * stop the walk, and moving on past closed ports, silent relays and bad certificates. They also
 * cover errors when every address fails, and relay lists taken from REMOTE_KAVRA_RELAY.
 */
#include "sambung/sambung_tamu.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>

#include "bantu/sambung_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/id_aplikasi.h"
#include "dasar/versi.h"
#include "sambung/buka_relay.h"

namespace kavra {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A relay stand-in: reads the greeting, hands it to the test and sends `jawab` (if any), then
// echoes frames until the link ends.
class RelayPalsu {
 public:
  RelayPalsu(const IdentitasUji* identitas, std::optional<Pesan> jawab)
      : pelayan_(identitas, [this, jawab](std::shared_ptr<SisiUji> s) {
          BingkaiSisi b(s);
          auto halo = b.baca.Baca();
          if (!halo) return;
          {
            // The handler runs in the server's task, while salam() is read from the test's task.
            std::lock_guard k(mu_);
            salam_.push_back(*halo);
          }
          // With no answer set, the greeting goes unanswered, so the client runs into its per-read
          // limit.
          if (!jawab) return s->diam();
          if (!b.tulis.Tulis(*jawab)) return;
          while (auto p = b.baca.Baca()) {
            if (!b.tulis.Tulis(*p)) return;
          }
        }) {}

  std::string alamat(const std::string& bentuk = "tcp://") const {
    return bentuk + pelayan_.alamat();
  }
  std::uint16_t port() const { return pelayan_.port(); }
  int jumlahTerima() const { return pelayan_.jumlahTerima(); }
  // Returns a copy taken under the lock.
  std::vector<Pesan> salam() {
    std::lock_guard k(mu_);
    return salam_;
  }

 private:
  // Declared before pelayan_, so they are built before any handler can touch them and destroyed
  // only after pelayan_.
  std::mutex mu_;
  std::vector<Pesan> salam_;
  PelayanUji pelayan_;
};

std::map<std::string, std::string> infoTuan() {
  // The empty "kode_lama" value checks that empty strings are still sent.
  return {{"komputer", "meja"}, {"pengguna", "ani"}, {"os", "Linux 12"}, {"kode_lama", ""}};
}

class SambungTamuUji : public SambungUji {};

TEST_F(SambungTamuUji, SalamDanSiap) {
  RelayPalsu relay(nullptr, pesanJenis("siap", R"({"kode":"123456","lain":[1,2]})"));
  auto s = sambungTamuKe({relay.alamat()}, {"remote", "kavr"}, infoTuan(), p_);
  ASSERT_TRUE(s) << s.error().teks;
  EXPECT_EQ(s->jawab.at("kode"), "123456");
  // Both keys of the answer object are kept.
  EXPECT_EQ(s->jawab.size(), 2u);

  auto salam = relay.salam();
  ASSERT_EQ(salam.size(), 1u);
  EXPECT_EQ(salam[0].Jenis, "halo_tamu");
  EXPECT_EQ(salam[0].Versi, kVersi);
  EXPECT_EQ(salam[0].Toko, idAplikasi());
  EXPECT_THAT(salam[0].Fitur, ElementsAre("remote", "kavr"));
  // std::map ordering puts the keys in sorted order, whatever order infoTuan lists them in.
  EXPECT_EQ(salam[0].Teks,
            R"({"kode_lama":"","komputer":"meja","os":"Linux 12","pengguna":"ani"})");

  // The link carries frames both ways afterwards.
  ASSERT_TRUE(s->tulis->Tulis(pesanJenis("pong", "x")));
  auto p = s->baca->Baca();
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Jenis, "pong");
}

TEST_F(SambungTamuUji, SiapTanpaObjek) {
  // An empty, non-JSON, array or truncated text each still admit the caller, with an empty object
  // as jawab.
  for (const char* teks : {"{}", "", "bukan json", "[1,2]", "{\"kode\":"}) {
    RelayPalsu relay(nullptr, pesanJenis("siap", teks));
    auto s = sambungTamuKe({relay.alamat()}, {"lihat"}, {}, p_);
    ASSERT_TRUE(s) << teks << ": " << s.error().teks;
    EXPECT_TRUE(s->jawab.is_object()) << teks;
    EXPECT_TRUE(s->jawab.empty()) << teks;
  }
}

// A refusal ends the walk: its text is the error, and the next address is never dialled.
TEST_F(SambungTamuUji, PenolakanMenghentikanDaftar) {
  // Even an empty reason counts as a refusal.
  for (std::string alasan : {"kode tidak dikenal", ""}) {
    RelayPalsu menolak(nullptr, pesanJenis("galat", alasan));
    RelayPalsu berikut(nullptr, pesanJenis("siap", "{}"));
    auto s = sambungTamuKe({menolak.alamat(), berikut.alamat()}, {"lihat"}, {}, p_);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().teks, alasan);
    EXPECT_TRUE(adalahTolak(s.error()));
    // Zero accepted connections shows the second address was never dialled.
    EXPECT_EQ(berikut.jumlahTerima(), 0);
  }
}

// Every other failure moves on: a closed port, a relay that never answers within the link's
// limit, a TLS relay with a bad certificate. The application ID is read anew for each attempt.
TEST_F(SambungTamuUji, AlamatBerikutSetelahGalat) {
  std::string tertutup;
  {
    // The server is gone when the block ends, so its port then refuses connections.
    PelayanUji sementara(nullptr, [](auto) {});
    tertutup = "tcp://" + sementara.alamat();
  }
  RelayPalsu bisu(nullptr, std::nullopt);
  RelayPalsu kedaluwarsa(&sert().kedaluwarsa(), pesanJenis("siap", "{}"));
  RelayPalsu baik(&sert().localhost(), pesanJenis("siap", R"({"kode":"000001"})"));
  // A 150 ms link limit lets the silent relay time out quickly; the whole walk must finish in
  // under 3 s.
  p_.batas = 150ms;

  std::string idLama = idAplikasi();
  std::string idBaru = "KAVR!0123456789abcdef0123";
  ASSERT_NE(idLama, idBaru);
  std::thread ganti([&] {
    // Once the silent relay holds the greeting, the stored ID changes under the caller.
    tungguSampai([&] { return !bisu.salam().empty(); }, 30s, 5ms);
    // Overwrites the stored ID with `idBaru` minus its first five characters.
    std::ofstream(sert().folder() + "/data/id.txt", std::ios::trunc) << idBaru.substr(5);
  });
  auto mulai = Jam::now();
  auto s = sambungTamuKe(
      {tertutup, bisu.alamat(), "localhost:" + std::to_string(kedaluwarsa.port()), baik.alamat("")},
      {"remote", "kavr"}, infoTuan(), p_);
  ganti.join();
  ASSERT_TRUE(s) << s.error().teks;
  EXPECT_LT(Jam::now() - mulai, 3s);
  EXPECT_EQ(s->jawab.at("kode"), "000001");
  EXPECT_EQ(bisu.salam().at(0).Toko, idLama);
  EXPECT_EQ(baik.salam().at(0).Toko, idBaru);
  // The certificate check fails before any greeting is sent to the expired relay.
  EXPECT_EQ(kedaluwarsa.salam().size(), 0u);
}

TEST_F(SambungTamuUji, SemuaGagal) {
  auto s = sambungTamuKe({}, {"lihat"}, {}, p_);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().teks, "alamat server kosong");

  RelayPalsu bisu(nullptr, std::nullopt);
  p_.batas = 100ms;
  // The empty address fails, then the silent relay times out; the last address's WaktuHabis is
  // what comes back.
  s = sambungTamuKe({"", bisu.alamat()}, {"lihat"}, {}, p_);
  ASSERT_FALSE(s);
  EXPECT_FALSE(adalahTolak(s.error()));
  EXPECT_EQ(s.error().jenis, JenisGalat::WaktuHabis) << s.error().teks;
}

// sambungTamu walks REMOTE_KAVRA_RELAY.
TEST_F(SambungTamuUji, MemakaiDaftarDariLingkungan) {
  RelayPalsu relay(nullptr, pesanJenis("siap", R"({"komputer":"jauh"})"));
  // The surrounding spaces and the unreachable first entry must not stop the walk reaching the
  // real relay.
  env_.atur("REMOTE_KAVRA_RELAY", " tcp://127.0.0.1:1 ," + relay.alamat() + " ");
  auto s = sambungTamu({"lihat"}, {{"kode", "123456"}}, p_);
  ASSERT_TRUE(s) << s.error().teks;
  EXPECT_EQ(s->jawab.at("komputer"), "jauh");
}

TEST(DaftarRelay, BawaanDanLingkungan) {
  LingkunganUji env;
  for (const char* kosong : {"", " \t\n "}) {
    env.atur("REMOTE_KAVRA_RELAY", kosong);
    auto d = daftarRelay();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_THAT(d[0], StartsWith("https://"));
    EXPECT_TRUE(d[0].ends_with("/relay-sambung")) << d[0];
    EXPECT_EQ(d[1], d[0].substr(8, d[0].size() - 8 - 14) + ":2100");
  }
  env.atur("REMOTE_KAVRA_RELAY", "  a:1 , b:2,,tcp://c:3, ");
  // Only the outer whitespace is trimmed; the list splits on commas and keeps inner spaces and
  // empty entries.
  EXPECT_THAT(daftarRelay(), ElementsAre("a:1 ", " b:2", "", "tcp://c:3", ""));
}

}  // namespace
}  // namespace kavra
