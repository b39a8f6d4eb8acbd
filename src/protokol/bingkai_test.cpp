// Frames written by Penulis and read back by Pembaca over a real socket pair, and hand-made bytes
// that damage every part of a frame.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "jaringan/pasangan_soket.h"
#include "protokol/bingkai.h"
#include "protokol/gzip.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

using namespace std::chrono_literals;

namespace kavra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A socket pair whose ends give up after 20 s, so a broken test fails instead of hanging.
struct Pasangan : PasanganSoket {
  Pasangan() {
    a->aturBatas(Jam::now() + 20s);
    b->aturBatas(Jam::now() + 20s);
  }
};

// Sends raw bytes and closes the sending side; returns what Pembaca makes of them.
std::vector<Hasil<Pesan>> bacaMentah(const Bytes& mentah, int sebanyak = 1) {
  Pasangan p;
  // The write finishes before Pembaca reads anything, so `mentah` must fit in the socket pair's
  // buffers.
  EXPECT_TRUE(p.a->tulis(mentah));
  ::shutdown(p.a->fd(), SHUT_WR);
  Pembaca r(p.b);
  std::vector<Hasil<Pesan>> hasil;
  // Once the sent bytes are used up, further reads meet the shut write side and return a stream
  // error instead of blocking.
  for (int i = 0; i < sebanyak; ++i) hasil.push_back(r.Baca());
  return hasil;
}

Bytes prefix(std::uint32_t panjang, std::uint8_t jenis) {
  auto p = susunPrefix(panjang, jenis);
  return Bytes(p.begin(), p.end());
}

Bytes gabung(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes teks(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A record whose JSON is exactly `panjang` bytes of well-compressing text.
Pesan pesanSepanjang(std::size_t panjang) {
  Pesan p;
  p.Jenis = "x";
  // An {"jenis":"x"} record is 13 bytes and an empty "pesan" key adds 11, so `dasar` is 24 and
  // panjang 4096 gets 4072 'a's; this relies on kodeJson placing "pesan" after "jenis".
  std::size_t dasar = kodeJson(p).size() + std::string(R"(,"pesan":"")").size();
  p.Teks = std::string(panjang - dasar, 'a');
  EXPECT_EQ(kodeJson(p).size(), panjang);
  return p;
}

TEST(Bingkai, GzipHanyaDiAtasAmbangDanHanyaBilaLebihPendek) {
  struct Kasus {
    std::size_t panjang;
    std::uint8_t jenis;
  } kasus[] = {
      {4096, kBingkaiJson},  // at the threshold: never compressed
      {4097, kBingkaiGzip},  // compresses well
      {200000, kBingkaiGzip},
  };
  for (const auto& k : kasus) {
    Pesan p = pesanSepanjang(k.panjang);
    auto b = bingkaiJson(p);
    ASSERT_TRUE(b);
    EXPECT_EQ((*b)[4], k.jenis) << k.panjang;
    // The prefix must state the length of the body as produced, compressed or not.
    EXPECT_EQ(panjangDariPrefix(std::span<const std::uint8_t, 5>(b->data(), 5)), b->size() - 5);
    auto baca = bacaMentah(*b);
    ASSERT_TRUE(baca[0]) << baca[0].error().teks;
    EXPECT_EQ(*baca[0], p);
  }
  // Bytes that do not get shorter under gzip go as they are, whatever their length.
  std::string acak(4097, ' ');
  // A shift-and-xor generator fills the text with bytes gzip cannot shrink, one byte past the
  // threshold.
  std::uint64_t s = 88172645463325252ULL;
  for (auto& c : acak) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    c = static_cast<char>(s >> 56);
  }
  auto b = bingkaiDariJson(acak);
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)[4], kBingkaiJson);
  EXPECT_EQ(b->size(), 4097u + 5);
}

TEST(Bingkai, BingkaiBinerMembawaNamaIdDanMuatanDenganTepat) {
  Pasangan p;
  Penulis w(p.a);
  Bytes besar(300000);
  // i * 7 wraps mod 256, so a payload chunk shifted by anything but a multiple of 256 fails the
  // comparison.
  for (std::size_t i = 0; i < besar.size(); ++i) besar[i] = static_cast<std::uint8_t>(i * 7);
  // Writing on its own thread lets the reader below drain the socket while the writes are still
  // going.
  std::jthread penulis([&] {
    EXPECT_TRUE(w.TulisBiner("remote_layar", 18446744073709551615ULL, besar));
    // Empty name and payload: the smallest binary frame, a 14-byte head alone.
    EXPECT_TRUE(w.TulisBiner("", 0, {}));
    EXPECT_TRUE(w.TulisBiner(std::string(255, 'n'), 1, teks("z")));
    auto r = w.TulisBiner(std::string(256, 'n'), 1, teks("z"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error().teks, "nama jenis terlalu panjang");
    Pesan j;
    j.Jenis = "pong";
    EXPECT_TRUE(w.Tulis(j));
  });
  Pembaca r(p.b);
  auto m = r.Baca();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Jenis, "remote_layar");
  EXPECT_EQ(m->ID, 18446744073709551615ULL);
  EXPECT_TRUE(std::equal(m->Bin.begin(), m->Bin.end(), besar.begin(), besar.end()));
  m = r.Baca();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Jenis, "");
  EXPECT_TRUE(m->Bin.empty());
  m = r.Baca();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Jenis, std::string(255, 'n'));
  m = r.Baca();  // the refused frame wrote nothing: the next frame follows directly
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Jenis, "pong");
}

TEST(Bingkai, MuatanYangMasihDipegangTidakPernahDitimpaBingkaiBerikut) {
  Pasangan p;
  Penulis w(p.a);
  Pembaca r(p.b);
  std::vector<std::uint8_t> satu(5000, 1), dua(5000, 2), tiga(5000, 3);
  ASSERT_TRUE(w.TulisBiner("a", 1, satu));
  ASSERT_TRUE(w.TulisBiner("a", 2, dua));
  ASSERT_TRUE(w.TulisBiner("a", 3, tiga));
  auto m1 = r.Baca();
  auto m2 = r.Baca();
  ASSERT_TRUE(m1 && m2);
  EXPECT_TRUE(std::equal(m1->Bin.begin(), m1->Bin.end(), satu.begin(), satu.end()));
  // This copy shares the second frame's buffer and keeps it in use, so the third read cannot reuse
  // it and must leave these bytes intact.
  Bita tetap = m2->Bin;  // held past the next read
  m2 = r.Baca();
  ASSERT_TRUE(m2);
  EXPECT_TRUE(std::equal(tetap.begin(), tetap.end(), dua.begin(), dua.end()));
  EXPECT_TRUE(std::equal(m2->Bin.begin(), m2->Bin.end(), tiga.begin(), tiga.end()));
}

// The cases expect L of at least n + 9 (name length byte plus ID): n=10 passes at L=19 and fails
// at 18, and bytes past the ID become the payload.
TEST(Bingkai, BadanBinerBuatanTanganDiBatasnya) {
  Bytes id8(8, 0);
  struct Kasus {
    Bytes mentah;
    bool ok;
    std::size_t panjangBin;
  } kasus[] = {
      {gabung(prefix(9, 2), gabung({0}, id8)), true, 0},  // n=0, L=9
      {gabung(prefix(18, 2), gabung(gabung({10}, Bytes(10, 'a')), Bytes(7))), false, 0},
      {gabung(prefix(19, 2), gabung(gabung({10}, Bytes(10, 'a')), id8)), true, 0},
      {gabung(prefix(8, 2), Bytes(8)), false, 0},  // L < 9
      {gabung(prefix(12, 2), gabung(gabung({0}, id8), teks("abc"))), true, 3},
  };
  for (const auto& k : kasus) {
    auto m = bacaMentah(k.mentah)[0];
    EXPECT_EQ(bool(m), k.ok);
    if (m)
      EXPECT_EQ(m->Bin.size(), k.panjangBin);
    else
      EXPECT_EQ(m.error().teks, "bingkai biner rusak");
  }
}

TEST(Bingkai, BingkaiRusakMemberiGalatnya) {
  // 536,870,913 is one past kBatasBadan and is refused from the prefix alone, while 536,870,912 is
  // accepted and then meets end of stream after 3 bytes.
  auto gz = kempesGzip(teks(R"({"jenis":"a"})"));
  // Dropping the last 6 bytes cuts into the 8-byte gzip trailer, so input ends before the stream
  // does.
  Bytes gzTerpotong(gz.begin(), gz.end() - 6);
  struct Kasus {
    const char* nama;
    Bytes mentah;
    const char* galat;
  } kasus[] = {
      {"empty JSON", prefix(0, 0), "unexpected end of JSON input"},
      {"too large", prefix(536870913, 0), "bingkai terlalu besar"},
      {"not gzip", gabung(prefix(21, 1), teks("hallo, ini bukan gzip")), "gzip: invalid header"},
      {"truncated gzip",
       gabung(prefix(static_cast<std::uint32_t>(gzTerpotong.size()), 1), gzTerpotong),
       "unexpected EOF"},
      {"not an object", gabung(prefix(3, 0), teks("[1]")), "cannot unmarshal array"},
      {"truncated prefix", teks("\0\0"), "EOF"},
      {"truncated body", gabung(prefix(100, 0), teks("{}")), "EOF"},
      {"huge prefix, few bytes", gabung(prefix(536870912, 2), teks("abc")), "EOF"},
  };
  for (const auto& k : kasus) {
    auto m = bacaMentah(k.mentah)[0];
    ASSERT_FALSE(m) << k.nama;
    EXPECT_NE(m.error().teks.find(k.galat), std::string::npos) << k.nama << ": " << m.error().teks;
  }
}

TEST(Bingkai, JenisLainDibacaSebagaiJsonDanHanyaNilaiPertamaBerlaku) {
  // The 22 bytes hold {"jenis":"a"} (13), a space and {"id":1} (8); the following kind-0 frame
  // shows the stream stays aligned.
  auto hasil = bacaMentah(gabung(gabung(prefix(22, 7), teks(R"({"jenis":"a"} {"id":1})")),
                                 gabung(prefix(2, 0), teks("{}"))),
                          2);
  ASSERT_TRUE(hasil[0]);
  EXPECT_EQ(hasil[0]->Jenis, "a");
  // ID stays 0 because the second value, {"id":1}, is never decoded.
  EXPECT_EQ(hasil[0]->ID, 0u);
  ASSERT_TRUE(hasil[1]) << "the frame after a kind-7 frame is read normally";
}

// Every frame carries its thread number as ID and throughout its payload, so pieces of two frames
// mixed on the wire show up as mismatched content.
TEST(Bingkai, BingkaiDariBanyakPenulisTidakPernahBerselang) {
  Pasangan p;
  Penulis w(p.a);
  constexpr int kPenulis = 4, kTiap = 200;
  std::vector<std::jthread> t;
  for (int k = 0; k < kPenulis; ++k) {
    t.emplace_back([&, k] {
      Bytes isi(40000, static_cast<std::uint8_t>(k));
      for (int i = 0; i < kTiap; ++i) {
        // Even iterations send 5,000 characters of text, above the gzip threshold, so compressed
        // frames are mixed in too.
        if (i % 2) {
          ASSERT_TRUE(w.TulisBiner("b", static_cast<std::uint64_t>(k), isi));
        } else {
          Pesan m;
          m.Jenis = "j";
          m.ID = static_cast<std::uint64_t>(k);
          m.Teks = std::string(5000, static_cast<char>('a' + k));
          ASSERT_TRUE(w.Tulis(m));
        }
      }
    });
  }
  Pembaca r(p.b);
  // Frames from different threads may arrive in any order; only each frame's content is checked.
  for (int i = 0; i < kPenulis * kTiap; ++i) {
    auto m = r.Baca();
    ASSERT_TRUE(m) << m.error().teks;
    if (m->Jenis == "b") {
      ASSERT_EQ(m->Bin.size(), 40000u);
      ASSERT_TRUE(std::all_of(m->Bin.begin(), m->Bin.end(), [&](auto c) { return c == m->ID; }));
    } else {
      ASSERT_EQ(m->Teks, std::string(5000, static_cast<char>('a' + m->ID)));
    }
  }
}

TEST(Bingkai, GalatUraiMeninggalkanAliranDiBingkaiBerikut) {
  // The prefix declares exactly the 3 bytes of "{x}", so the decode error consumes that frame and
  // the next read starts on the second prefix.
  auto hasil =
      bacaMentah(gabung(gabung(prefix(3, 0), teks("{x}")), gabung(prefix(2, 0), teks("{}"))), 2);
  EXPECT_FALSE(hasil[0]);
  EXPECT_TRUE(hasil[1]);
}

}  // namespace
}  // namespace kavra
