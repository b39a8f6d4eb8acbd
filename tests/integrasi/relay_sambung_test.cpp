// A host and a viewer reach the real relay through each address form, pair by code and exchange
// frames in order both ways.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "bantu/sambung_uji.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

class RelaySambungUji : public SambungUji, public ::testing::WithParamInterface<JenisDengar> {
 protected:
  void SetUp() override {
    SambungUji::SetUp();
    PengaturanRelay a;
    a.tcp = a.tls = a.https = "127.0.0.1:0";
    a.sertifikat = sert_->localhost().rantai;
    a.kunci = sert_->localhost().kunci;
    a.ping = 30ms;  // pings interleave with the session's frames
    a.statistik = 0ms;
    relay_ = std::make_unique<ServerRelay>(a);
    auto ok = relay_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;
  }

  std::string alamat(JenisDengar j) const {
    std::string port = std::to_string(relay_->port(j));
    switch (j) {
      case JenisDengar::Tcp:
        return "tcp://127.0.0.1:" + port;
      case JenisDengar::Tls:
        return "localhost:" + port;
      case JenisDengar::Https:
        return "https://localhost:" + port + "/relay-sambung";
      case JenisDengar::Http:    // only behind a TLS proxy (nginx_proksi_test.cpp)
      case JenisDengar::Simpul:  // between relays only
        break;
    }
    return {};
  }

  std::unique_ptr<ServerRelay> relay_;
};

TEST_P(RelaySambungUji, TuanDanPenontonBertukarBingkai) {
  std::string a = alamat(GetParam());
  auto tuan = sambungTamuKe(
      {a}, {"remote", "kavr"},
      {{"komputer", "meja-tuan"}, {"os", "Linux 12"}, {"pengguna", "ani"}, {"kode_lama", ""}});
  ASSERT_TRUE(tuan) << tuan.error().teks;
  std::string kode = tuan->jawab.value("kode", "");
  ASSERT_EQ(kode.size(), 6u);

  // An unknown code is refused with the relay's text, as a refusal.
  std::string salah = kode == "000000" ? "000001" : "000000";
  auto ditolak = sambungTamuKe({a}, {"lihat"}, {{"kode", salah}, {"opsi", "otomatis"}});
  ASSERT_FALSE(ditolak);
  EXPECT_TRUE(adalahTolak(ditolak.error())) << ditolak.error().teks;
  EXPECT_FALSE(ditolak.error().teks.empty());

  auto penonton = sambungTamuKe({a}, {"lihat"},
                                {{"komputer", "meja-penonton"},
                                 {"os", "Linux 13"},
                                 {"pengguna", "budi"},
                                 {"kode", kode},
                                 {"opsi", "otomatis"}});
  ASSERT_TRUE(penonton) << penonton.error().teks;
  EXPECT_EQ(penonton->jawab.value("komputer", ""), "meja-tuan");
  EXPECT_EQ(penonton->jawab.value("os", ""), "Linux 12");

  auto mulai = bacaBukanPing(*tuan);
  ASSERT_TRUE(mulai) << mulai.error().teks;
  ASSERT_EQ(mulai->Jenis, "remote_mulai");
  EXPECT_NE(mulai->ID, 0u);
  EXPECT_EQ(mulai->Nama, "meja-penonton");
  const std::uint64_t id = mulai->ID;

  // Host to viewer: a text frame, then binary frames that must arrive whole and in order.
  Pesan info;
  info.Jenis = "remote_info";
  info.ID = id;
  info.Teks = "menunggu izin";
  ASSERT_TRUE(tuan->tulis->Tulis(info));
  for (int i = 0; i < 5; ++i) {
    std::vector<std::uint8_t> layar(70000 + i * 1000);
    for (std::size_t j = 0; j < layar.size(); ++j) layar[j] = static_cast<std::uint8_t>(j * 7 + i);
    ASSERT_TRUE(tuan->tulis->TulisBiner("remote_layar", id, layar));
  }
  auto p = bacaBukanPing(*penonton);
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Jenis, "remote_info");
  EXPECT_EQ(p->Teks, "menunggu izin");
  for (int i = 0; i < 5; ++i) {
    p = bacaBukanPing(*penonton);
    ASSERT_TRUE(p) << p.error().teks;
    ASSERT_EQ(p->Jenis, "remote_layar");
    EXPECT_EQ(p->ID, id);
    ASSERT_EQ(p->Bin.size(), 70000u + i * 1000);
    bool utuh = true;
    for (std::size_t j = 0; j < p->Bin.size(); ++j) {
      utuh = utuh && p->Bin[j] == static_cast<std::uint8_t>(j * 7 + i);
    }
    EXPECT_TRUE(utuh) << i;
  }

  // Viewer to host: frames without ID reach the host with the session's ID, in order.
  for (int i = 0; i < 10; ++i) {
    Pesan input;
    input.Jenis = i % 2 ? "remote_ack" : "remote_input";
    input.Teks = i % 2 ? "" : "{\"t\":\"m\",\"n\":" + std::to_string(i) + "}";
    ASSERT_TRUE(penonton->tulis->Tulis(input));
  }
  for (int i = 0; i < 10; ++i) {
    p = bacaBukanPing(*tuan);
    ASSERT_TRUE(p) << p.error().teks;
    EXPECT_EQ(p->Jenis, i % 2 ? "remote_ack" : "remote_input");
    EXPECT_EQ(p->ID, id);
    if (i % 2 == 0) {
      EXPECT_EQ(p->Teks, "{\"t\":\"m\",\"n\":" + std::to_string(i) + "}");
    }
  }

  // The viewer leaves: the host hears "remote_henti" for the session.
  penonton->mentah->tutup();
  p = bacaBukanPing(*tuan);
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Jenis, "remote_henti");
  EXPECT_EQ(p->ID, id);
  tuan->mentah->tutup();
}

INSTANTIATE_TEST_SUITE_P(SemuaBentuk, RelaySambungUji,
                         ::testing::Values(JenisDengar::Tcp, JenisDengar::Tls, JenisDengar::Https),
                         [](const auto& nilai) { return std::string(namaDengar(nilai.param)); });

}  // namespace
}  // namespace kavra
