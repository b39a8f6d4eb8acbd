// Transport encryption of one direction, the check code and the key text forms.
#include "sandi/sandi_arah.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sandi/kode_periksa.h"
#include "sandi/kunci.h"

namespace kavra {
namespace {

using Bita = std::vector<std::uint8_t>;

// One sealed frame: the ciphertext and its detached tag.
struct Bingkai {
  Bita isi;
  std::array<std::uint8_t, SandiArah::kTag> tag{};
};

// Copies the text into a frame and encrypts it in place under the sender's next nonce; a failure
// marks the test failed.
Bingkai segel(SandiArah& s, std::string_view teks, std::span<const std::uint8_t> ad) {
  Bingkai b{Bita(teks.begin(), teks.end()), {}};
  EXPECT_TRUE(s.kunci(ad, b.isi, b.tag).has_value());
  return b;
}

// The frame is taken by value, so the caller's genuine frame stays untouched and can still be
// opened after a forged one. The plain text is copied out only on success.
Hasil<void> buka(SandiArah& s, Bingkai b, std::span<const std::uint8_t> ad,
                 Bita* keluar = nullptr) {
  auto r = s.buka(ad, b.isi, b.tag);
  if (r && keluar) *keluar = b.isi;
  return r;
}

// A fixed, computed key so that the two ends in each test share it.
const Kunci32 kKunci = [] {
  Kunci32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return k;
}();

TEST(SandiArahUji, BolakBalikDiTempatDanNonceNaik) {
  SandiArah kirim(kKunci), terima(kKunci);
  const Bita ad = {0x01, 0x02};
  // The empty text still gets a tag and uses up one nonce.
  for (std::string_view teks : {"bingkai layar", "", "papan klip"}) {
    std::uint64_t n = kirim.nonce();
    Bingkai b = segel(kirim, teks, ad);
    EXPECT_EQ(kirim.nonce(), n + 1);
    // An empty ciphertext equals its empty plain text, so only non-empty texts are compared.
    if (!teks.empty()) {
      EXPECT_NE(b.isi, Bita(teks.begin(), teks.end()));
    }
    Bita keluar;
    ASSERT_TRUE(buka(terima, b, ad, &keluar));
    EXPECT_EQ(keluar, Bita(teks.begin(), teks.end()));
    EXPECT_EQ(terima.nonce(), n + 1);
  }
  // The same text under the next nonce encrypts differently.
  EXPECT_NE(segel(kirim, "sama", ad).isi, segel(kirim, "sama", ad).isi);
}

TEST(SandiArahUji, BingkaiYangDiubahDiulangAtauTertukarDitolak) {
  const Bita ad = {'k', 'a'};
  struct Kasus {
    // Each attack gets both genuine frames and may change the associated data the receiver will
    // use.
    const char* nama;
    // Given the first two frames, what arrives instead of the first one.
    Bingkai (*serang)(const Bingkai& a, const Bingkai& b, Bita& adPakai);
  };
  const Kasus kasus[] = {
      {"bit isi terbalik",
       [](const Bingkai& a, const Bingkai&, Bita&) {
         Bingkai x = a;
         // Flips one bit in the fourth ciphertext byte.
         x.isi[3] ^= 0x04;
         return x;
       }},
      {"bit tag terbalik",
       [](const Bingkai& a, const Bingkai&, Bita&) {
         Bingkai x = a;
         x.tag[15] ^= 0x01;
         return x;
       }},
      {"data tambahan lain",
       [](const Bingkai& a, const Bingkai&, Bita& adPakai) {
         // The frame stays genuine; only the receiver's associated data differs.
         adPakai[1] = 'b';
         return a;
       }},
      {"bingkai kedua lebih dulu", [](const Bingkai&, const Bingkai& b, Bita&) { return b; }},
      {"bingkai terpotong",
       [](const Bingkai& a, const Bingkai&, Bita&) {
         Bingkai x = a;
         // Drops the last ciphertext byte, so the tag no longer covers what arrives.
         x.isi.pop_back();
         return x;
       }},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    // Fresh ends per case, so both nonces start at 0.
    SandiArah kirim(kKunci), terima(kKunci);
    Bingkai a = segel(kirim, "ketikan rahasia", ad);
    Bingkai b = segel(kirim, "ketikan kedua", ad);
    Bita adPakai = ad;
    Bingkai palsu = k.serang(a, b, adPakai);
    EXPECT_FALSE(buka(terima, palsu, adPakai));
    // A refused frame leaves the receiver's nonce where it was.
    EXPECT_EQ(terima.nonce(), 0u);
    // The nonce stayed, so the genuine frames still open in order.
    ASSERT_TRUE(buka(terima, a, ad));
    ASSERT_TRUE(buka(terima, b, ad));
  }
  {
    SCOPED_TRACE("bingkai diulang");
    SandiArah kirim(kKunci), terima(kKunci);
    Bingkai a = segel(kirim, "sekali saja", ad);
    ASSERT_TRUE(buka(terima, a, ad));
    // The receiver now expects nonce 1, so the replay fails and the nonce stays at 1.
    EXPECT_FALSE(buka(terima, a, ad));
    EXPECT_EQ(terima.nonce(), 1u);
  }
  {
    SCOPED_TRACE("kunci lain");
    Kunci32 lain = kKunci;
    // The keys differ in a single bit.
    lain[0] ^= 1;
    SandiArah kirim(kKunci), terima(lain);
    EXPECT_FALSE(buka(terima, segel(kirim, "x", ad), ad));
  }
}

TEST(SandiArahUji, NonceTerakhirDicadangkan) {
  constexpr auto kMaks = std::numeric_limits<std::uint64_t>::max();
  SandiArah kirim(kKunci), terima(kKunci);
  // Both ends start one before the maximum. Exactly one frame can still be sealed and opened,
  // moving each nonce to the maximum.
  kirim.aturNonce(kMaks - 1);
  terima.aturNonce(kMaks - 1);
  Bingkai b = segel(kirim, "terakhir", {});
  ASSERT_TRUE(buka(terima, b, {}));
  Bingkai c{Bita{1, 2, 3}, {}};
  // At the maximum, kunci refuses before encrypting, so the bytes and the nonce are left as they
  // were.
  EXPECT_FALSE(kirim.kunci({}, c.isi, c.tag));
  EXPECT_EQ(c.isi, (Bita{1, 2, 3}));
  EXPECT_EQ(kirim.nonce(), kMaks);
  // The receiver has also reached the maximum, so it refuses before checking anything.
  EXPECT_FALSE(terima.buka({}, c.isi, c.tag));
}

// The first eight bytes are read as a big-endian integer and taken modulo 1,000,000. The six
// digits are zero-padded and split in threes; for example 0x2a = 42 gives "000 042".
TEST(KodePeriksaUji, DelapanBitaPertamaModuloSejuta) {
  struct Kasus {
    std::array<std::uint8_t, 8> awal;
    const char* kode;
  };
  const Kasus kasus[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "000 000"},
      {{0, 0, 0, 0, 0, 0, 0, 0x2a}, "000 042"},
      {{0, 0, 0, 0, 0, 0x01, 0xe2, 0x40}, "123 456"},                 // 123456
      {{0, 0, 0, 0, 0, 0x0f, 0x42, 0x40}, "000 000"},                 // exactly 1,000,000
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "551 615"},  // 2^64-1
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, "486 895"},  // 81985529216486895
  };
  for (const auto& k : kasus) {
    Kunci32 h{};
    std::copy(k.awal.begin(), k.awal.end(), h.begin());
    h[8] = 0xff;  // bytes after the eighth do not count
    EXPECT_EQ(kodePeriksa(h), k.kode);
  }
}

TEST(KunciUji, HeksaBolakBalikDanTeksBuruk) {
  auto p = buatPasanganKunci();
  ASSERT_TRUE(p);
  // The public key derived from the secret matches the one generated with it.
  EXPECT_EQ(*publikDari(p->rahasia), p->publik);
  // 32 bytes give 64 lowercase hex digits.
  std::string t = heksa(p->publik);
  EXPECT_EQ(t.size(), 64u);
  EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(dariHeksa32(t), p->publik);
  std::string besar = t;
  for (char& c : besar) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper-case digits parse to the same key.
  EXPECT_EQ(dariHeksa32(besar), p->publik);
  // Refused inputs: empty, 63 characters, 65 characters, a non-hex character, and a leading space.
  for (std::string buruk :
       {std::string(), t.substr(1), t + "0", t.substr(0, 63) + "g", " " + t.substr(1)}) {
    EXPECT_FALSE(dariHeksa32(buruk)) << buruk;
  }
  // Both sides of an exchange reach one secret.
  auto q = buatPasanganKunci();
  EXPECT_EQ(*sepakatiKunci(p->rahasia, q->publik), *sepakatiKunci(q->rahasia, p->publik));
}

}  // namespace
}  // namespace kavra
