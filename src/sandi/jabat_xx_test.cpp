// The XX handshake: byte-for-byte against a published vector set, both roles against each other,
// a man in the middle, and messages that must be refused.
#include "sandi/jabat_xx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandi/kode_periksa.h"

namespace kavra {
namespace {

using Bita = std::vector<std::uint8_t>;

// Reads two hex digits at a time. An odd trailing digit is dropped, and std::stoi throws on a
// non-hex pair.
Bita dariHeksa(std::string_view t) {
  Bita b;
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(t.substr(i, 2)), nullptr, 16)));
  }
  return b;
}

// Builds a pair from a hex private key and derives the public half. Both dereferences assume the
// hex is valid.
PasanganKunci pasanganDari(std::string_view rahasiaHeksa) {
  PasanganKunci p;
  p.rahasia = *dariHeksa32(rahasiaHeksa);
  p.publik = *publikDari(p.rahasia);
  return p;
}

Bita teksBita(std::string_view t) { return Bita(t.begin(), t.end()); }

// The Noise_XX_25519_ChaChaPoly_SHA256 entry of the public-domain cacophony vector set: three
// handshake messages, then three transport messages, alternating initiator and responder.
struct VektorXX {
  std::string_view prolog = "4a6f686e2047616c74";
  std::string_view iS = "e61ef9919cde45dd5f82166404bd08e38bceb5dfdfded0a34c8df7ed542214d1";
  std::string_view iE = "893e28b9dc6ca8d611ab664754b8ceb7bac5117349a4439a6b0569da977c464a";
  std::string_view rS = "4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893";
  std::string_view rE = "bbdb4cdbd309f1a1f2e1456967fe288cadd6f712d65dc7b7793d5e63da6b375b";
  std::string_view hash = "c8e5f64e846193be2a834104c2a009868d6c9f3bd3c186299888b488b2f1f58e";
  struct Pesan {
    std::string_view isi, sandi;
  };
  Pesan pesan[6] = {
      {"4c756477696720766f6e204d69736573",
       "ca35def5ae56cec33dc2036731ab14896bc4c75dbb07a61f879f8e3afa4c79444c756477696720766f6e204d"
       "69736573"},
      {"4d757272617920526f746862617264",
       "95ebc60d2b1fa672c1f46a8aa265ef51bfe38e7ccb39ec5be34069f14480884381cbad1f276e038c48378ffc"
       "e2b65285e08d6b68aaa3629a5a8639392490e5b9bd5269c2f1e4f488ed8831161f19b7815528f8982ffe09be"
       "9b5c412f8a0db50f8814c7194e83f23dbd8d162c9326ad"},
      {"462e20412e20486179656b",
       "c7195ffacac1307ff99046f219750fc47693e23c3cb08b89c2af808b444850a80ae475b9df0f169ae80a89be"
       "0865b57f58c9fea0d4ec82a286427402f113e4b6ae769a1d95941d49b25030"},
      {"4361726c204d656e676572", "96763ed773f8e47bb3712f0e29b3060ffc956ffc146cee53d5e1df"},
      {"4a65616e2d426170746973746520536179",
       "3e40f15f6f3a46ae446b253bf8b1d9ffb6ed9b174d272328ff91a7e2e5c79c07f5"},
      {"457567656e2042f6686d20766f6e2042617765726b",
       "eb3f3515110702e047a6c9da4478b6ead94873c11c0f2d710ddb3f09fce024b3a58502ae3f"},
  };
};

// Encrypts one transport message as ciphertext || tag.
Bita kirimTransport(SandiArah& s, Bita isi) {
  // Room for the tag is appended, then the body is encrypted in place with empty associated data.
  // The returned vector is therefore ciphertext followed by the tag.
  isi.resize(isi.size() + SandiArah::kTag);
  auto badan = std::span(isi).first(isi.size() - SandiArah::kTag);
  auto tag = std::span(isi).last<SandiArah::kTag>();
  EXPECT_TRUE(s.kunci({}, badan, tag).has_value());
  return isi;
}

Hasil<Bita> terimaTransport(SandiArah& s, Bita pesan) {
  if (pesan.size() < SandiArah::kTag) return gagal("pendek");
  // The tag is copied out first because the resize below drops those bytes.
  Bita tag(pesan.end() - SandiArah::kTag, pesan.end());
  pesan.resize(pesan.size() - SandiArah::kTag);
  auto r =
      s.buka({}, pesan, std::span<const std::uint8_t, SandiArah::kTag>(tag.data(), tag.size()));
  if (!r) return gagal(r.error());
  return pesan;
}

TEST(JabatXXUji, CocokVektorTerbitanByteDemiByte) {
  VektorXX v;
  std::string prolog;
  // The prolog is turned into raw bytes because JabatXX hashes the bytes it is given.
  for (auto b : dariHeksa(v.prolog)) prolog.push_back(static_cast<char>(b));
  // The fixed-ephemeral overloads make the output deterministic, so it can match the vector byte
  // for byte.
  auto i = JabatXX::pemrakarsa(pasanganDari(v.iS), prolog, pasanganDari(v.iE));
  auto r = JabatXX::penanggap(pasanganDari(v.rS), prolog, pasanganDari(v.rE));
  ASSERT_TRUE(i && r);

  for (int n = 0; n < 3; ++n) {
    // Messages 0 and 2 go from initiator to responder and message 1 goes back, matching
    // giliranTulis.
    JabatXX& penulis = n % 2 == 0 ? *i : *r;
    JabatXX& pembaca = n % 2 == 0 ? *r : *i;
    auto pesan = penulis.tulis(dariHeksa(v.pesan[n].isi));
    ASSERT_TRUE(pesan) << n << ": " << pesan.error().teks;
    EXPECT_EQ(heksa(*pesan), v.pesan[n].sandi) << "pesan " << n;
    auto isi = pembaca.baca(*pesan);
    ASSERT_TRUE(isi) << n << ": " << isi.error().teks;
    EXPECT_EQ(*isi, dariHeksa(v.pesan[n].isi));
  }
  ASSERT_TRUE(i->selesai() && r->selesai());
  EXPECT_EQ(heksa(i->hash()), v.hash);
  EXPECT_EQ(heksa(r->hash()), v.hash);
  EXPECT_EQ(i->publikLawan(), pasanganDari(v.rS).publik);
  EXPECT_EQ(r->publikLawan(), pasanganDari(v.iS).publik);

  auto [iKirim, iTerima] = i->pisah();
  auto [rKirim, rTerima] = r->pisah();
  // Each direction's cipher starts at nonce 0 after pisah. The responder sends messages 3 and 5
  // and the initiator sends message 4, so each matches the vector only if nonces advance once per
  // message.
  for (int n = 3; n < 6; ++n) {
    SandiArah& kirim = n % 2 == 0 ? iKirim : rKirim;
    SandiArah& terima = n % 2 == 0 ? rTerima : iTerima;
    Bita sandi = kirimTransport(kirim, dariHeksa(v.pesan[n].isi));
    EXPECT_EQ(heksa(sandi), v.pesan[n].sandi) << "pesan " << n;
    auto isi = terimaTransport(terima, sandi);
    ASSERT_TRUE(isi) << n;
    EXPECT_EQ(*isi, dariHeksa(v.pesan[n].isi));
  }
}

struct PasanganJabat {
  // Each fixture gets fresh identity keys and the same prolog on both sides.
  PasanganKunci kunciI = *buatPasanganKunci();
  PasanganKunci kunciR = *buatPasanganKunci();
  JabatXX i = *JabatXX::pemrakarsa(kunciI, "kavra-e2e/1");
  JabatXX r = *JabatXX::penanggap(kunciR, "kavra-e2e/1");
};

TEST(JabatXXUji, KeduaPeranSepakatDenganIsiDiPesanKeduaDanKetiga) {
  PasanganJabat p;
  EXPECT_TRUE(p.i.giliranTulis());
  EXPECT_FALSE(p.r.giliranTulis());
  auto m1 = p.i.tulis();
  ASSERT_TRUE(m1);
  // Message 1 with no payload is only the clear ephemeral key, 32 bytes.
  EXPECT_EQ(m1->size(), 32u);
  ASSERT_TRUE(p.r.baca(*m1));
  EXPECT_TRUE(p.r.giliranTulis());
  auto m2 = p.r.tulis(teksBita("nama tuan"));
  ASSERT_TRUE(m2);
  EXPECT_EQ(teksBita("nama tuan"), *p.i.baca(*m2));
  // After two messages the initiator is at step 2 and not yet done.
  EXPECT_FALSE(p.i.selesai());
  auto m3 = p.i.tulis(teksBita("nama penonton"));
  ASSERT_TRUE(m3);
  EXPECT_EQ(teksBita("nama penonton"), *p.r.baca(*m3));
  ASSERT_TRUE(p.i.selesai() && p.r.selesai());
  EXPECT_FALSE(p.i.giliranTulis() || p.r.giliranTulis());
  EXPECT_EQ(p.i.hash(), p.r.hash());
  EXPECT_EQ(kodePeriksa(p.i.hash()), kodePeriksa(p.r.hash()));
  EXPECT_EQ(p.i.publikLawan(), p.kunciR.publik);
  EXPECT_EQ(p.r.publikLawan(), p.kunciI.publik);

  auto [iKirim, iTerima] = p.i.pisah();
  auto [rKirim, rTerima] = p.r.pisah();
  EXPECT_EQ(*terimaTransport(rTerima, kirimTransport(iKirim, teksBita("ke tuan"))),
            teksBita("ke tuan"));
  EXPECT_EQ(*terimaTransport(iTerima, kirimTransport(rKirim, teksBita("ke penonton"))),
            teksBita("ke penonton"));
  // One key per direction: a side cannot read its own frames back.
  EXPECT_FALSE(terimaTransport(iTerima, kirimTransport(iKirim, teksBita("pantul"))));
}

// Drives a full handshake from `a` (initiator) to `b` (responder).
void jabat(JabatXX& a, JabatXX& b) {
  // A fatal assertion here returns only from jabat, so callers check selesai afterwards.
  ASSERT_TRUE(b.baca(*a.tulis()));
  ASSERT_TRUE(a.baca(*b.tulis()));
  ASSERT_TRUE(b.baca(*a.tulis()));
}

TEST(JabatXXUji, PerantaraDiTengahMembuatHashBerbedaDanKunciLawanAsing) {
  // The relay answers each side with its own key, running one handshake with each.
  PasanganJabat p;
  PasanganKunci kunciM = *buatPasanganKunci();
  // The relay runs two separate handshakes with one identity key: initiator toward the host and
  // responder toward the viewer.
  JabatXX mKeTuan = *JabatXX::pemrakarsa(kunciM, "kavra-e2e/1");
  JabatXX mKePenonton = *JabatXX::penanggap(kunciM, "kavra-e2e/1");
  jabat(p.i, mKePenonton);
  jabat(mKeTuan, p.r);
  ASSERT_TRUE(p.i.selesai() && p.r.selesai());
  // Each handshake hash covers its own ephemeral keys. The two sides' hashes and check codes
  // therefore differ, and both sides see the relay's key as the peer.
  EXPECT_NE(p.i.hash(), p.r.hash());
  EXPECT_NE(kodePeriksa(p.i.hash()), kodePeriksa(p.r.hash()));
  EXPECT_EQ(p.i.publikLawan(), kunciM.publik);
  EXPECT_EQ(p.r.publikLawan(), kunciM.publik);

  // Forwarding the messages unchanged while swapping only the ephemeral key fails outright.
  PasanganJabat q;
  auto m1 = *q.i.tulis();
  auto eM = *buatPasanganKunci();
  std::copy(eM.publik.begin(), eM.publik.end(), m1.begin());
  // Message 1 carries nothing encrypted, so the responder accepts the swapped key. The initiator's
  // ee then differs from the responder's, and the message 2 tag fails.
  ASSERT_TRUE(q.r.baca(m1));
  EXPECT_FALSE(q.i.baca(*q.r.tulis()));
}

TEST(JabatXXUji, PesanRusakAtauSalahGiliranDitolakDanFinal) {
  struct Kasus {
    const char* nama;
    int pesan;  // which message is damaged (1..3)
    void (*ubah)(Bita&);
  };
  // With empty payloads, message 2 is e, then encrypted s, then a payload tag, so byte 40 falls
  // inside the encrypted s. Message 3 starts with encrypted s, so byte 5 lies inside it. With
  // ChaChaPoly's 16-byte tag, message 2 is 96 bytes and message 3 is 64, so 95 and 63 are one
  // short of their kMin entries. The last case is one byte over kPesanMaks.
  const Kasus kasus[] = {
      {"bit terbalik di kunci s", 2, [](Bita& m) { m[40] ^= 0x01; }},
      {"bit terbalik di tag isi", 2, [](Bita& m) { m.back() ^= 0x80; }},
      {"bit terbalik di pesan ketiga", 3, [](Bita& m) { m[5] ^= 0x01; }},
      {"pesan kedua terpotong", 2, [](Bita& m) { m.resize(95); }},
      {"pesan ketiga terpotong", 3, [](Bita& m) { m.resize(63); }},
      {"pesan pertama terpotong", 1, [](Bita& m) { m.resize(31); }},
      {"pesan kedua kosong", 2, [](Bita& m) { m.clear(); }},
      {"pesan ketiga kelewat panjang", 3, [](Bita& m) { m.resize(JabatXX::kPesanMaks + 1); }},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    PasanganJabat p;
    Bita m = *p.i.tulis();
    // Damage is applied only at the chosen message, and earlier ones pass unchanged, so the
    // failure is pinned to that step.
    if (k.pesan == 1) k.ubah(m);
    auto r1 = p.r.baca(m);
    if (k.pesan == 1) {
      EXPECT_FALSE(r1);
      // A failed read leaves the object broken, so even the write that is now due is refused.
      EXPECT_FALSE(p.r.tulis());
      continue;
    }
    m = *p.r.tulis();
    if (k.pesan == 2) k.ubah(m);
    auto r2 = p.i.baca(m);
    if (k.pesan == 2) {
      EXPECT_FALSE(r2);
      // giliranTulis also reports false once rusak_ is set.
      EXPECT_FALSE(p.i.giliranTulis());
      EXPECT_FALSE(p.i.tulis());
      continue;
    }
    m = *p.i.tulis();
    k.ubah(m);
    EXPECT_FALSE(p.r.baca(m));
    // The responder stays unfinished, so pisah would give only throwaway keys.
    EXPECT_FALSE(p.r.selesai());
  }
}

TEST(JabatXXUji, GiliranDanPrologDijaga) {
  {
    SCOPED_TRACE("penanggap menulis duluan");
    PasanganJabat p;
    EXPECT_FALSE(p.r.tulis());
    // The wrong-turn write broke the responder, so a valid message 1 is refused too.
    EXPECT_FALSE(p.r.baca(*p.i.tulis()));  // an object that failed stays failed
  }
  {
    SCOPED_TRACE("pemrakarsa membaca sebelum menulis");
    PasanganJabat p;
    // The initiator's first move must be a write, so any read is refused whatever its content.
    EXPECT_FALSE(p.i.baca(Bita(32, 9)));
  }
  {
    SCOPED_TRACE("pesan setelah selesai");
    PasanganJabat p;
    jabat(p.i, p.r);
    EXPECT_FALSE(p.i.tulis());
    // After step 3 both write and read are refused before any length check.
    EXPECT_FALSE(p.r.baca(Bita(64, 0)));
  }
  {
    SCOPED_TRACE("prolog berbeda");
    PasanganKunci a = *buatPasanganKunci(), b = *buatPasanganKunci();
    JabatXX i = *JabatXX::pemrakarsa(a, "kavra-e2e/1");
    JabatXX r = *JabatXX::penanggap(b, "kavra-e2e/2");
    // Message 1 is unencrypted, so the prolog mismatch surfaces only at the first tag, in message
    // 2.
    ASSERT_TRUE(r.baca(*i.tulis()));
    EXPECT_FALSE(i.baca(*r.tulis()));
  }
}

TEST(JabatXXUji, TitikBerordeRendahDitolak) {
  // Points whose shared secret is all zeros: the identity, and u = 1 (order 4).
  Kunci32 nol{};
  Kunci32 satu{};
  satu[0] = 1;
  for (const Kunci32& titik : {nol, satu}) {
    SCOPED_TRACE(heksa(titik));
    PasanganJabat p;
    Bita m1(titik.begin(), titik.end());
    ASSERT_TRUE(p.r.baca(m1));  // e alone is only hashed
    EXPECT_FALSE(p.r.tulis());  // ee refuses it

    PasanganJabat q;
    ASSERT_TRUE(q.r.baca(*q.i.tulis()));
    Bita m2 = *q.r.tulis();
    std::copy(titik.begin(), titik.end(), m2.begin());
    // Placed as the ephemeral field of message 2, the same points are refused when the initiator
    // computes ee.
    EXPECT_FALSE(q.i.baca(m2));
  }
}

TEST(JabatXXUji, PisahSebelumSelesaiTidakMemberiKunciBersama) {
  PasanganJabat p;
  ASSERT_TRUE(p.r.baca(*p.i.tulis()));
  // After two messages langkah_ is 2, so pisah falls back to random keys on both sides and the
  // frame cannot be opened.
  ASSERT_TRUE(p.i.baca(*p.r.tulis()));
  auto [iKirim, iTerima] = p.i.pisah();
  auto [rKirim, rTerima] = p.r.pisah();
  EXPECT_FALSE(terimaTransport(rTerima, kirimTransport(iKirim, teksBita("dini"))));
}

}  // namespace
}  // namespace kavra
