// The load balancer's PROXY header: both versions, the client address, partial and bad input.
#include "relay/kepala_proksi.h"

#include <gtest/gtest.h>

#include <string>

namespace kavra {
namespace {

// Builds a version 2 header: the 12-byte signature (given an explicit length so its zero byte is
// kept), version 2 in the high nibble with `perintah` in the low one, the family, the body length
// in two big-endian bytes, then the body.
std::string v2(std::uint8_t perintah, std::uint8_t keluarga, const std::string& isi) {
  std::string h("\r\n\r\n\0\r\nQUIT\n", 12);
  h += char(0x20 | perintah);
  h += char(keluarga);
  h += char(isi.size() >> 8);
  h += char(isi.size() & 0xFF);
  return h + isi;
}

Hasil<std::optional<KepalaProksi>> urai(const std::string& s) {
  return uraiKepalaProksi(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

TEST(KepalaProksi, TabelKepala) {
  // alamat4 is 12 bytes and alamat6 36 bytes, the smallest blocks versi2 accepts for each family.
  const std::string alamat4 = std::string{char(192), 0, 2, 7, 10, 0, 0, 1} + "\x9c\x40\x08\x34";
  std::string alamat6(16, '\0');
  alamat6[0] = char(0x20);
  alamat6[1] = char(0x01);
  alamat6[2] = char(0x0d);
  alamat6[3] = char(0xb8);
  alamat6[15] = 1;
  alamat6 += std::string(16, '\0') + "\x9c\x40\x08\x34";
  struct Kasus {
    std::string nama, masuk;
    enum { Lengkap, Kurang, Rusak } hasil;
    std::string klien;  // "" when it names none
    std::size_t panjang = 0;
  };
  const std::string baris4 = "PROXY TCP4 192.0.2.7 10.0.0.1 40000 2100\r\n";
  // Expected lengths trace the parser: v2 IPv4 is 16 + 12 = 28 with "sisa" left unread, the TLV
  // case 16 + 12 + 5 = 33, and "v2 versi salah" puts 0x11 at byte 12, giving version nibble 1.
  const Kasus kasus[] = {
      {"v1 IPv4, TLS sesudahnya", baris4 + "\x16\x03\x01", Kasus::Lengkap, "192.0.2.7",
       baris4.size()},
      {"v1 IPv6", "PROXY TCP6 2001:db8::1 ::1 40000 2100\r\n", Kasus::Lengkap, "2001:db8::1", 39},
      {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", Kasus::Lengkap, "", 15},
      {"v1 terpotong", "PROXY TCP4 192.0.2.7 10.0", Kasus::Kurang},
      {"v1 awalan saja", "PRO", Kasus::Kurang},
      {"v1 tanpa akhir baris", "PROXY TCP4 " + std::string(120, '1'), Kasus::Rusak},
      {"v1 keluarga salah", "PROXY UDP4 192.0.2.7 10.0.0.1 1 2\r\n", Kasus::Rusak},
      {"v1 alamat salah", "PROXY TCP4 2001:db8::1 10.0.0.1 1 2\r\n", Kasus::Rusak},
      {"v2 IPv4", v2(1, 0x11, alamat4) + "sisa", Kasus::Lengkap, "192.0.2.7", 28},
      {"v2 IPv6", v2(1, 0x21, alamat6), Kasus::Lengkap, "2001:db8::1", 52},
      {"v2 LOCAL", v2(0, 0x00, ""), Kasus::Lengkap, "", 16},
      {"v2 dengan TLV", v2(1, 0x11, alamat4 + std::string("\x04\x00\x02xy", 5)), Kasus::Lengkap,
       "192.0.2.7", 33},
      {"v2 kepala terpotong", v2(1, 0x11, alamat4).substr(0, 20), Kasus::Kurang},
      {"v2 tanda terpotong", std::string("\r\n\r\n\0\r", 6), Kasus::Kurang},
      {"v2 alamat terlalu pendek", v2(1, 0x11, "abc"), Kasus::Rusak},
      {"v2 versi salah", v2(1, 0x11, alamat4).replace(12, 1, "\x11"), Kasus::Rusak},
      {"v2 terlalu panjang", v2(1, 0x11, std::string(600, 'x')), Kasus::Rusak},
      {"salam biasa", std::string("\x00\x00\x00\x10{", 5), Kasus::Rusak},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    auto r = urai(k.masuk);
    // A broken header must fail; an incomplete one must succeed with nullopt.
    if (k.hasil == Kasus::Rusak) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << r.error().teks;
    if (k.hasil == Kasus::Kurang) {
      EXPECT_FALSE(*r);
      continue;
    }
    // A complete header is checked for its length and client, with "" standing for no client.
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->panjang, k.panjang);
    EXPECT_EQ((*r)->klien ? (*r)->klien->to_string() : "", k.klien);
  }
}

}  // namespace
}  // namespace kavra
