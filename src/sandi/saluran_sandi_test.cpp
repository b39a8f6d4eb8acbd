/*
 * Tests the sealed channel from viewer to host. SesiUji runs a real XX handshake, wraps the
 * viewer's sending key in a PenulisSandi on one socket end and keeps the host's receiving key for
 * bukaPesan on the other. The tests check several things: which kinds are sealed (text as "e2e:"
 * Base64, bytes with a trailing tag), that altered, unsealed, reordered or replayed messages are
 * refused with the expected error, that PenulisTahan holds back remote_input and remote_layar but
 * passes remote_henti, and that a viewer's promise matches only the same payload bytes and key.
 */
#include "sandi/saluran_sandi.h"

#include <gtest/gtest.h>

#include <functional>

#include "jaringan/pasangan_soket.h"
#include "protokol/pembaca.h"
#include "sandi/jabat_xx.h"

namespace kavra {
namespace {

// Two ends of one session after a real handshake, over a real byte stream: what the viewer
// writes through its sealing writer, the host reads and opens.
struct SesiUji {
  PasanganSoket soket;
  std::shared_ptr<PenulisSandi> penonton;
  std::optional<SandiArah> bukaTuan;
  Pembaca baca{soket.b};

  SesiUji() {
    auto v = JabatXX::pemrakarsa(*buatPasanganKunci(), kPrologSandi);
    auto t = JabatXX::penanggap(*buatPasanganKunci(), kPrologSandi);
    // The three XX messages go initiator, responder, initiator; each tulis() result is handed
    // straight to the other side's baca(), not over the socket.
    EXPECT_TRUE(t->baca(*v->tulis()));
    EXPECT_TRUE(v->baca(*t->tulis()));
    EXPECT_TRUE(t->baca(*v->tulis()));
    // Only the viewer's sending direction and the host's receiving direction are kept, so every
    // message sealed by the viewer has exactly one key that opens it.
    auto [kirim, terimaV] = v->pisah();
    auto [kirimT, terima] = t->pisah();
    penonton = std::make_shared<PenulisSandi>(std::make_shared<Penulis>(soket.a), std::move(kirim));
    bukaTuan.emplace(std::move(terima));
  }
  // On a read failure the test is marked failed and an empty Pesan comes back, so the checks that
  // follow fail instead of dereferencing an error.
  Pesan ambil() {
    auto p = baca.Baca();
    EXPECT_TRUE(p) << p.error().teks;
    return p ? *p : Pesan{};
  }
};

Pesan pesan(const char* jenis, std::string teks) {
  Pesan p;
  p.Jenis = jenis;
  p.Teks = std::move(teks);
  return p;
}

TEST(SaluranSandiUji, PesanTersegelDibukaSamaDanJenisLainLewatApaAdanya) {
  SesiUji s;
  ASSERT_TRUE(s.penonton->Tulis(pesan("remote_input", R"({"t":"tempel","teks":"rahasia"})")));
  ASSERT_TRUE(s.penonton->Tulis(pesan("remote_ack", "")));
  std::vector<std::uint8_t> gambar(70000, 0x5A);
  // Binary sealing works on the caller's buffer in place, which is why the next check expects the
  // 70000 bytes to have changed.
  ASSERT_TRUE(s.penonton->TulisBinerUbah("remote_layar", 9, gambar));
  EXPECT_NE(gambar, std::vector<std::uint8_t>(70000, 0x5A)) << "sealed where it lay";
  // Raw bytes sent as a binary remote_input with ID 0.
  std::vector<std::uint8_t> potongan{2, 7, 0, 0, 0, 'd', 'a', 't', 'a'};  // an upload chunk
  ASSERT_TRUE(s.penonton->TulisBinerUbah("remote_input", 0, potongan));
  ASSERT_TRUE(s.penonton->Tulis(pesan("remote_henti", "")));
  ASSERT_TRUE(s.penonton->Tulis(pesan("pong", "")));

  Pesan masuk = s.ambil();
  EXPECT_TRUE(masuk.Teks.starts_with("e2e:")) << masuk.Teks;
  EXPECT_EQ(masuk.Teks.find("rahasia"), std::string::npos);
  ASSERT_TRUE(bukaPesan(*s.bukaTuan, masuk));
  EXPECT_EQ(masuk.Teks, R"({"t":"tempel","teks":"rahasia"})");
  Pesan ack = s.ambil();
  // An empty text seals to the 4 characters of "e2e:" plus the 16-byte tag in Base64: 6 groups of
  // 4 = 24, so 28 in all.
  EXPECT_EQ(ack.Teks.size(), 4u + 24u) << "the tag of an empty text, in Base64";
  ASSERT_TRUE(bukaPesan(*s.bukaTuan, ack));
  EXPECT_EQ(ack.Teks, "");
  Pesan layar = s.ambil();
  EXPECT_EQ(layar.ID, 9u);
  // The 16-byte tag follows the sealed bytes: 70000 + 16 = 70016.
  EXPECT_EQ(layar.Bin.size(), 70000u + SandiArah::kTag);
  ASSERT_TRUE(bukaPesan(*s.bukaTuan, layar));
  EXPECT_EQ(std::vector<std::uint8_t>(layar.Bin.begin(), layar.Bin.end()),
            std::vector<std::uint8_t>(70000, 0x5A));
  Pesan unggah = s.ambil();
  EXPECT_EQ(unggah.Jenis, "remote_input");
  // A sealed binary remote_input carries nothing in Teks.
  EXPECT_TRUE(unggah.Teks.empty());
  ASSERT_TRUE(bukaPesan(*s.bukaTuan, unggah)) << "bytes, opened as bytes";
  EXPECT_EQ(std::vector<std::uint8_t>(unggah.Bin.begin(), unggah.Bin.end()),
            (std::vector<std::uint8_t>{2, 7, 0, 0, 0, 'd', 'a', 't', 'a'}));
  // These two kinds arrive as written, and bukaPesan accepts them without changing them.
  for (const char* jenis : {"remote_henti", "pong"}) {
    Pesan p = s.ambil();
    EXPECT_EQ(p.Jenis, jenis);
    EXPECT_EQ(p.Teks, "");
    EXPECT_TRUE(bukaPesan(*s.bukaTuan, p)) << "left as it is";
  }
}

// What a relay could do to a sealed message, and the error each one gives.
TEST(SaluranSandiUji, PesanYangDiubahAtauTanpaSegelDitolak) {
  // Each case names one change to a genuine sealed message and the error text bukaPesan must give
  // for it.
  struct Kasus {
    const char* nama;
    std::function<void(Pesan&)> ubah;
    const char* galat;
  } kasus[] = {
      {"satu huruf", [](Pesan& p) { p.Teks[8] = p.Teks[8] == 'A' ? 'B' : 'A'; }, kGalatSandiRusak},
      {"jenis lain", [](Pesan& p) { p.Jenis = "remote_opsi"; }, kGalatSandiRusak},
      {"polos", [](Pesan& p) { p.Teks = R"({"t":"m","x":1,"y":1})"; }, kGalatTanpaSandi},
      {"bukan Base64", [](Pesan& p) { p.Teks = "e2e:@@@@"; }, kGalatTanpaSandi},
      {"terlalu pendek", [](Pesan& p) { p.Teks = "e2e:AAAA"; }, kGalatTanpaSandi},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    // A fresh session per case, so the host always expects the first nonce.
    SesiUji s;
    ASSERT_TRUE(s.penonton->Tulis(pesan("remote_input", R"({"t":"m","x":5,"y":6})")));
    Pesan p = s.ambil();
    // Changing only Jenis fails as corrupt, so the kind takes part in the check. The text cases
    // fail as unsealed instead: no prefix, bad Base64, or "e2e:AAAA", which decodes to 3 bytes,
    // fewer than a tag.
    k.ubah(p);
    auto r = bukaPesan(*s.bukaTuan, p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, k.galat);
  }
  // Replayed or out of order: the counter nonce no longer matches.
  SesiUji s;
  ASSERT_TRUE(s.penonton->Tulis(pesan("remote_input", "satu")));
  ASSERT_TRUE(s.penonton->Tulis(pesan("remote_input", "dua")));
  Pesan satu = s.ambil(), dua = s.ambil();
  // The copy is taken first because opening replaces the message's contents with the plain text.
  Pesan ulang = satu;
  // The host expects nonce 0 and dua was sealed with 1. The failure leaves the nonce at 0, so satu
  // still opens next.
  EXPECT_FALSE(bukaPesan(*s.bukaTuan, dua)) << "the second before the first";
  ASSERT_TRUE(bukaPesan(*s.bukaTuan, satu));
  // After satu the host expects nonce 1, so the same frame again is refused.
  EXPECT_FALSE(bukaPesan(*s.bukaTuan, ulang)) << "the first again";
}

TEST(SaluranSandiUji, PenulisTahanMenahanPesanSesiSaja) {
  PasanganSoket soket;
  PenulisTahan tahan(std::make_shared<Penulis>(soket.a));
  ASSERT_TRUE(tahan.Tulis(pesan("remote_input", R"({"t":"m"})")));
  ASSERT_TRUE(tahan.TulisBiner("remote_layar", 1, std::vector<std::uint8_t>(10, 1)));
  ASSERT_TRUE(tahan.Tulis(pesan("remote_henti", "")));
  Pembaca baca(soket.b);
  // The first message to arrive is remote_henti.
  auto p = baca.Baca();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Jenis, "remote_henti") << "the held messages never went out";
}

TEST(SaluranSandiUji, JanjiPenontonHanyaDitepatiMuatanDanKunciYangSama) {
  const Kunci32 kunci = buatPasanganKunci()->publik;
  const auto muatan = muatanPenonton("KAVR!0123456789abcdef0123");
  EXPECT_EQ(bacaMuatanIdentitas(muatan), "KAVR!0123456789abcdef0123");
  const auto janji = janjiPenonton(kunci, muatan);
  EXPECT_TRUE(janjiDitepati(janji, kunci, muatan));
  auto lain = muatan;
  // The extra byte keeps the meaning but changes the bytes, and the promise is bound to the exact
  // bytes.
  lain.insert(lain.begin() + 1, ' ');  // the same JSON with a space more
  EXPECT_FALSE(janjiDitepati(janji, kunci, lain));
  EXPECT_FALSE(janjiDitepati(janji, buatPasanganKunci()->publik, muatan));
  // An empty promise never matches.
  EXPECT_FALSE(janjiDitepati(std::vector<std::uint8_t>{}, kunci, muatan));
  // Two payloads for the same identity differ.
  EXPECT_NE(muatanPenonton("KAVR!0123456789abcdef0123"), muatan) << "fresh random bytes each time";
}

}  // namespace
}  // namespace kavra
