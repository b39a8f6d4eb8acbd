// The TLS and HTTPS-upgrade listeners with certificates made at test time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bantu/klien_relay_uji.h"
#include "bantu/sertifikat_uji.h"
#include "dasar/versi.h"
#include "protokol/bingkai.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;

class RelayTlsUji : public ::testing::Test {
 protected:
  // A function-local static, so one certificate set is built per test process and reused by every
  // test's server.
  static SertifikatUji& sertifikat() {
    static SertifikatUji s;
    return s;
  }

  void SetUp() override {
    PengaturanRelay a;
    // Port 0 lets the system choose a port; the tests read the real one back through
    // server_->port.
    a.tls = "127.0.0.1:0";
    a.https = "localhost:0";
    a.sertifikat = sertifikat().lewatPerantara().rantai;
    a.kunci = sertifikat().lewatPerantara().kunci;
    a.ping = ms(60000);
    a.statistik = ms(0);
    server_ = std::make_unique<ServerRelay>(a);
    auto ok = server_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;
  }

  // A valid upgrade request for `jalur`; only the path varies between callers.
  std::string permintaan(const std::string& jalur) {
    return "GET " + jalur +
           " HTTP/1.1\r\nHost: localhost:" + std::to_string(server_->port(JenisDengar::Https)) +
           "\r\nUser-Agent: " + kVersi +
           "\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n";
  }

  std::unique_ptr<ServerRelay> server_;
};

// An owner joins over plain TLS and receives a code. A viewer upgrades over HTTPS and joins with
// that code. Traffic then flows both ways through the relay.
TEST_F(RelayTlsUji, TuanLewatTlsPenontonLewatUpgrade) {
  auto t = KlienRelayUji::tls(server_->port(JenisDengar::Tls), sertifikat().akarBerkas());
  ASSERT_TRUE(t);
  auto siap = t->salamTuan("KAVR!tls");
  ASSERT_TRUE(siap);
  std::string kode = nlohmann::json::parse(*siap)["kode"];

  auto v = KlienRelayUji::tls(server_->port(JenisDengar::Https), sertifikat().akarBerkas());
  ASSERT_TRUE(v);
  // The request and the greeting in one write; the answer frame may follow the 101 at once.
  Pesan halo;
  halo.Jenis = "halo_tamu";
  halo.Fitur = {"lihat"};
  // The greeting carries the owner's code, which ties the viewer to that owner's session.
  halo.Teks = nlohmann::json{{"kode", kode}, {"komputer", "c"}, {"opsi", ""}, {"os", "o"}}.dump();
  std::string satu = permintaan("/relay-sambung");
  auto frame = *bingkaiJson(halo);
  satu.append(frame.begin(), frame.end());
  ASSERT_TRUE(v->kirimTeks(satu));
  auto kepala = v->bacaKepalaHttp();
  ASSERT_TRUE(kepala);
  EXPECT_EQ(*kepala,
            "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
            "Upgrade: ruzirodivar-relay\r\n\r\n");
  auto jawab = v->baca();
  ASSERT_TRUE(jawab);
  EXPECT_EQ(jawab->Jenis, "siap");
  auto mulai = t->baca();
  ASSERT_TRUE(mulai);
  ASSERT_EQ(mulai->Jenis, "remote_mulai");

  // 300,000 bytes filled with (i * 7) mod 256, so any lost, repeated or reordered byte fails the
  // comparison below.
  std::vector<std::uint8_t> bin(300'000);
  for (std::size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<std::uint8_t>(i * 7);
  // Binary first, then the info frame: the viewer must receive them in this order.
  ASSERT_TRUE(t->kirimBiner("remote_layar", mulai->ID, bin));
  ASSERT_TRUE(t->kirim([&] {
    Pesan p;
    p.Jenis = "remote_info";
    p.ID = mulai->ID;
    p.Teks = "lewat tls";
    return p;
  }()));
  auto layar = v->baca();
  ASSERT_TRUE(layar);
  EXPECT_EQ(layar->Jenis, "remote_layar");
  EXPECT_TRUE(std::equal(layar->Bin.begin(), layar->Bin.end(), bin.begin(), bin.end()));
  EXPECT_EQ(v->ambil().Teks, "lewat tls");
  ASSERT_TRUE(v->kirim([] {
    Pesan p;
    p.Jenis = "remote_ack";
    return p;
  }()));
  auto ack = t->baca();
  ASSERT_TRUE(ack);
  // The viewer's acknowledgement reaches the owner tagged with the session ID from remote_mulai.
  EXPECT_EQ(ack->ID, mulai->ID);
}

// Each bad request gets its status line, and the server then closes the connection.
TEST_F(RelayTlsUji, PermintaanLainDitolakDanDitutup) {
  struct Kasus {
    std::string permintaan;
    const char* status;
  } kasus[] = {
      {permintaan("/lain"), "HTTP/1.1 404 "},
      {"GET /relay-sambung HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 426 "},
      {"DELETE /relay-sambung HTTP/1.1\r\nUpgrade: ruzirodivar-relay\r\nConnection: "
       "upgrade\r\n\r\n",
       "HTTP/1.1 405 "},
      {"omong kosong\r\n\r\n", "HTTP/1.1 400 "},
      {std::string(9000, 'a'), "HTTP/1.1 431 "},
  };
  for (const auto& k : kasus) {
    auto v = KlienRelayUji::tls(server_->port(JenisDengar::Https), sertifikat().akarBerkas());
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->kirimTeks(k.permintaan));
    auto kepala = v->bacaKepalaHttp();
    ASSERT_TRUE(kepala) << k.status;
    EXPECT_TRUE(kepala->starts_with(k.status)) << *kepala;
    // The close must follow within two seconds of the answer.
    EXPECT_TRUE(v->tungguTutup(ms(2000))) << k.status;
  }
}

// A missing certificate file makes start fail, and the error must name the certificate path.
TEST(RelayTlsMulai, SertifikatBurukDilaporkan) {
  PengaturanRelay a;
  a.tls = "127.0.0.1:0";
  a.sertifikat = "/tidak/ada.pem";
  a.kunci = "/tidak/ada.key";
  ServerRelay s(a);
  auto ok = s.mulai();
  ASSERT_FALSE(ok);
  EXPECT_NE(ok.error().teks.find("/tidak/ada.pem"), std::string::npos) << ok.error().teks;
}

}  // namespace
}  // namespace kavra
