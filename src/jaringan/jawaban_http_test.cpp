/*
 * Tests the HTTP response head parser and reader. The parser cases cover a well-formed head with
 * padded and folded fields, an LF-only status line with no reason phrase, and a table of malformed
 * heads, each matched to its exact error text. AliranMemori serves fixed bytes in reads of a
 * chosen size and then fails with end of stream. That lets the reader's chunking, its leftover
 * bytes and its size bound be checked without a socket.
 */
#include "jaringan/jawaban_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kavra {
namespace {

// A stream over fixed bytes that hands out at most `potongan` bytes per read.
class AliranMemori : public AliranBaca {
 public:
  AliranMemori(std::string isi, std::size_t potongan) : isi_(std::move(isi)), potongan_(potongan) {}
  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override {
    // Once every byte is handed out, each read fails with AkhirAliran. That ends the draining loop
    // in SisaSetelahKepalaUtuh, and it is the "EOF" the empty-stream case expects.
    if (pos_ == isi_.size()) return gagal("EOF", JenisGalat::AkhirAliran);
    // n is the smallest of the buffer space, the chunk size and what is left: with 20 bytes left,
    // chunk 7 and a 4096-byte buffer, 7 bytes are copied.
    std::size_t n = std::min({buf.size(), potongan_, isi_.size() - pos_});
    std::memcpy(buf.data(), isi_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string isi_;
  std::size_t potongan_;
  std::size_t pos_ = 0;
};

TEST(JawabanHttp, UraiBaik) {
  auto j = uraiJawabanHttp(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: ruzirodivar-relay\r\n"
      "Connection:Upgrade  \r\nX-Lipat: a\r\n  b\r\n\r\n");
  ASSERT_TRUE(j) << j.error().teks;
  EXPECT_EQ(j->proto, "HTTP/1.1");
  EXPECT_EQ(j->kode, 101);
  EXPECT_EQ(j->status, "101 Switching Protocols");
  EXPECT_EQ(j->nilai("upgrade"), "ruzirodivar-relay");
  // Trailing spaces are trimmed from the value, and no space is needed after the colon.
  EXPECT_EQ(j->nilai("CONNECTION"), "Upgrade");
  // A line starting with whitespace continues the previous field, joined with one space: "a" and "
  // b" give "a b".
  EXPECT_EQ(j->nilai("x-lipat"), "a b");
  EXPECT_EQ(j->nilai("tidak-ada"), "");
}

TEST(JawabanHttp, StatusTanpaAlasanDanBarisLf) {
  auto j = uraiJawabanHttp("HTTP/1.0 404\nServer: x\n\n");
  ASSERT_TRUE(j) << j.error().teks;
  EXPECT_EQ(j->kode, 404);
  EXPECT_EQ(j->status, "404");
}

TEST(JawabanHttp, KepalaRusakDitolak) {
  struct Kasus {
    const char* teks;
    const char* galat;
  };
  // The quoted part of each error is the offending line without its "\r\n". A continuation line
  // right after the status line is refused because there is no field to join it to.
  const Kasus kasus[] = {
      {"", "jawaban HTTP kosong"},
      {"\r\n\r\n", "jawaban HTTP rusak: \"\""},
      {"HTTP/1.1\r\n\r\n", "jawaban HTTP rusak: \"HTTP/1.1\""},
      {"HTTP/1.1 1x1 Oke\r\n\r\n", "kode status HTTP rusak: \"1x1\""},
      {"HTTP/1.1 1011 Oke\r\n\r\n", "kode status HTTP rusak: \"1011\""},
      {"HTTP/11 101 Oke\r\n\r\n", "versi HTTP rusak: \"HTTP/11\""},
      {"ICY 200 OK\r\n\r\n", "versi HTTP rusak: \"ICY\""},
      {"HTTP/1.1 101 Oke\r\ntanpa titik dua\r\n\r\n",
       "baris kepala HTTP rusak: \"tanpa titik dua\""},
      {"HTTP/1.1 101 Oke\r\nNama Spasi: x\r\n\r\n", "baris kepala HTTP rusak: \"Nama Spasi: x\""},
      {"HTTP/1.1 101 Oke\r\n: x\r\n\r\n", "baris kepala HTTP rusak: \": x\""},
      {"HTTP/1.1 101 Oke\r\n lipat\r\n\r\n", "baris kepala HTTP rusak: \" lipat\""},
  };
  for (const auto& k : kasus) {
    auto j = uraiJawabanHttp(k.teks);
    ASSERT_FALSE(j) << k.teks;
    EXPECT_EQ(j.error().teks, k.galat);
  }
}

// The bytes behind the head survive whatever the read sizes are: those read with the head come
// back in `sisa`, the rest stay in the stream.
TEST(JawabanHttp, SisaSetelahKepalaUtuh) {
  std::string kepala = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n";
  // The leftover starts with NUL bytes, so its length of 20 is given explicitly. It also holds its
  // own "\r\n\r\n", which must not be taken for the end of the head.
  std::string sisa("\x00\x00\x00\x05\x00{\"a\":1}\r\n\r\nlagi", 20);
  // With small chunks part of the leftover is still in the stream; with 4096 the whole input comes
  // in one read, so all 20 bytes land in sisa.
  for (std::size_t potongan : {1u, 3u, 7u, 48u, 4096u}) {
    AliranMemori m(kepala + sisa, potongan);
    auto b = bacaJawabanHttp(m, 65536, potongan);
    ASSERT_TRUE(b) << b.error().teks;
    EXPECT_EQ(b->jawaban.kode, 101);
    // sisa followed by whatever the stream still holds must rebuild the leftover exactly, byte for
    // byte.
    std::string dapat(b->sisa.begin(), b->sisa.end());
    std::uint8_t c;
    while (m.baca(std::span(&c, 1))) dapat += static_cast<char>(c);
    EXPECT_EQ(dapat, sisa) << potongan;
    if (potongan == 4096) {
      EXPECT_EQ(b->sisa.size(), sisa.size());
    }
  }
}

TEST(JawabanHttp, BacaGagal) {
  {
    // The head lacks its closing blank line, so the stream ends partway through and the reader
    // reports its own AkhirAliran error.
    AliranMemori m("HTTP/1.1 101 Oke\r\nUpgrade: x\r\n", 5);
    auto b = bacaJawabanHttp(m);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().teks, "EOF tak terduga");
    EXPECT_EQ(b.error().jenis, JenisGalat::AkhirAliran);
  }
  {
    // Nothing arrives at all, so the stream's own "EOF" passes through unchanged.
    AliranMemori m("", 5);
    auto b = bacaJawabanHttp(m);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().teks, "EOF");
  }
  {
    // A head that never ends stops at the size bound, not at the end of memory.
    AliranMemori m("HTTP/1.1 101 Oke\r\n" + std::string(100000, 'x'), 4096);
    auto b = bacaJawabanHttp(m, 8192);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().teks, "kepala jawaban HTTP terlalu panjang");
  }
  {
    // The blank line does come, but only after more than 8192 bytes, so the size bound refuses the
    // head anyway.
    AliranMemori m("HTTP/1.1 101 Oke\r\nX: y\r\n" + std::string(9000, 'z') + "\r\n\r\n", 4096);
    EXPECT_FALSE(bacaJawabanHttp(m, 8192));
  }
}

}  // namespace
}  // namespace kavra
