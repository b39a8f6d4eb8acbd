// The budgeted frame reader on a scripted byte stream: frames come out whole whatever the
// stream's cuts, caps and the memory budget refuse what they must, and the budget comes back.
#include "relay/pembaca_bingkai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstring>

namespace kavra {
namespace {

// A byte stream that hands out `isi` at most `potong` bytes per read, then fails as a closed
// peer does.
struct AliranUji {
  std::vector<std::uint8_t> isi;
  std::size_t potong = 1 << 20;
  std::size_t pos = 0;

  PembacaBingkai::Sumber sumber() {
    return [this](std::uint8_t* ke, std::size_t n) -> asio::awaitable<Hasil<std::size_t>> {
      if (pos == isi.size()) co_return gagal("ditutup oleh klien");
      const std::size_t k = std::min({n, potong, isi.size() - pos});
      std::memcpy(ke, isi.data() + pos, k);
      pos += k;
      co_return k;
    };
  }
};

void tambahBingkai(std::vector<std::uint8_t>& ke, std::uint8_t jenis, std::size_t panjang,
                   std::uint8_t isi) {
  auto p = susunPrefix(static_cast<std::uint32_t>(panjang), jenis);
  ke.insert(ke.end(), p.begin(), p.end());
  for (std::size_t i = 0; i < panjang; ++i) ke.push_back(static_cast<std::uint8_t>(isi + i));
}

template <class T>
T jalankan(asio::awaitable<T> a) {
  asio::io_context io;
  auto f = asio::co_spawn(io, std::move(a), asio::use_future);
  io.run();
  return f.get();
}

// Reads frames until the stream fails; the frames and the failure's text.
struct Bacaan {
  std::vector<BingkaiMasuk> bingkai;
  std::string galat;
};

Bacaan bacaSemua(PembacaBingkai& p, std::size_t batasBiner, std::size_t batasJson) {
  return jalankan([&]() -> asio::awaitable<Bacaan> {
    Bacaan hasil;
    for (;;) {
      auto b = co_await p.baca(batasBiner, batasJson);
      if (!b) {
        hasil.galat = b.error().teks;
        co_return hasil;
      }
      hasil.bingkai.push_back(std::move(*b));
    }
  }());
}

TEST(PembacaBingkai, BingkaiUtuhApapunPotonganAliran) {
  // Empty, small, just over the read-ahead buffer, and large bodies, back to back.
  const std::vector<std::size_t> panjang = {0, 3, PembacaBingkai::kUkuranBuffer + 1, 200000, 17};
  std::vector<std::uint8_t> isi;
  for (std::size_t i = 0; i < panjang.size(); ++i) {
    tambahBingkai(isi, i % 2 ? kBingkaiBiner : kBingkaiJson, panjang[i],
                  static_cast<std::uint8_t>(i * 40));
  }
  struct Kasus {
    const char* nama;
    std::size_t potong;
  } kasus[] = {{"sebait", 1}, {"ganjil", 7}, {"tepat_buffer", 8192}, {"sekaligus", 1 << 20}};
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    AnggaranMemori anggaran(1 << 20);
    AliranUji a{isi, k.potong};
    PembacaBingkai p(anggaran, a.sumber());
    auto r = bacaSemua(p, 1 << 20, 1 << 20);
    EXPECT_EQ(r.galat, "ditutup oleh klien");
    ASSERT_EQ(r.bingkai.size(), panjang.size());
    for (std::size_t i = 0; i < panjang.size(); ++i) {
      std::vector<std::uint8_t> harap;
      tambahBingkai(harap, i % 2 ? kBingkaiBiner : kBingkaiJson, panjang[i],
                    static_cast<std::uint8_t>(i * 40));
      std::vector<std::uint8_t> dapat(r.bingkai[i].prefix.begin(), r.bingkai[i].prefix.end());
      dapat.insert(dapat.end(), r.bingkai[i].badan->begin(), r.bingkai[i].badan->end());
      EXPECT_EQ(dapat, harap) << "frame " << i;
    }
    // Whole frames hold no budget: their queues reserve it again.
    EXPECT_EQ(anggaran.terpakai(), 0u);
  }
}

TEST(PembacaBingkai, BadanBekasDipakaiLagiHanyaSetelahDilepas) {
  // Twelve 64 KiB frames, each filled with its own number.
  constexpr std::size_t kPanjang = 64 << 10;
  std::vector<std::uint8_t> isi;
  for (int i = 0; i < 12; ++i) {
    auto prefix = susunPrefix(kPanjang, kBingkaiBiner);
    isi.insert(isi.end(), prefix.begin(), prefix.end());
    isi.insert(isi.end(), kPanjang, static_cast<std::uint8_t>(i));
  }
  AnggaranMemori anggaran(1 << 20);
  AliranUji a{isi, 4096};
  PembacaBingkai p(anggaran, a.sumber());
  jalankan([&]() -> asio::awaitable<void> {
    // Every third frame stays held (a queue still sends it); the others are let go at once.
    std::vector<BingkaiMasuk> dipegang;
    std::vector<const std::uint8_t*> dilepas;
    for (int i = 0; i < 12; ++i) {
      auto b = co_await p.baca(1 << 20, 1 << 20);
      EXPECT_TRUE(b.has_value());
      if (!b) co_return;
      EXPECT_EQ(b->badan->size(), kPanjang);
      if (i % 3 == 0) {
        dipegang.push_back(std::move(*b));
      } else {
        dilepas.push_back(b->badan->data());
      }
    }
    for (std::size_t k = 0; k < dipegang.size(); ++k) {
      const auto& badan = *dipegang[k].badan;
      const auto harap = static_cast<std::uint8_t>(3 * k);
      EXPECT_EQ(std::count(badan.begin(), badan.end(), harap), std::ptrdiff_t(kPanjang))
          << "held frame " << 3 * k << " was written over";
    }
    // Frames let go gave their buffers to later frames.
    std::sort(dilepas.begin(), dilepas.end());
    EXPECT_LT(std::unique(dilepas.begin(), dilepas.end()) - dilepas.begin(), 8);
  }());
  EXPECT_EQ(anggaran.terpakai(), 0u);
}

TEST(PembacaBingkai, BatasDanAnggaranMenolak) {
  struct Kasus {
    const char* nama;
    std::uint8_t jenis;
    std::size_t panjang, anggaran;
    std::string galat;
  } kasus[] = {
      {"biner_lewat_batas", kBingkaiBiner, 1001, 1 << 20, "bingkai 1001 B melewati batas 1000 B"},
      {"json_lewat_batas", kBingkaiJson, 501, 1 << 20, "bingkai 501 B melewati batas 500 B"},
      {"gzip_ikut_batas_json", kBingkaiGzip, 501, 1 << 20, "bingkai 501 B melewati batas 500 B"},
      {"anggaran_habis", kBingkaiBiner, 1000, 999, PembacaBingkai::kMemoriPenuh},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    AnggaranMemori anggaran(k.anggaran);
    AliranUji a;
    tambahBingkai(a.isi, k.jenis, k.panjang, 1);
    PembacaBingkai p(anggaran, a.sumber());
    auto r = bacaSemua(p, 1000, 500);
    EXPECT_TRUE(r.bingkai.empty());
    EXPECT_EQ(r.galat, k.galat);
    EXPECT_EQ(anggaran.terpakai(), 0u);
  }
}

TEST(PembacaBingkai, BadanSetengahJalanMemegangYangTibaSajaLaluDikembalikan) {
  // A 16 MiB frame announced, 100 KiB of it sent, then the peer goes.
  AnggaranMemori anggaran(64 << 20);
  AliranUji a;
  const auto prefix = susunPrefix(16 << 20, kBingkaiBiner);
  a.isi.assign(prefix.begin(), prefix.end());
  a.isi.resize(kPanjangPrefix + (100 << 10), 7);
  a.potong = 4096;
  PembacaBingkai p(anggaran, a.sumber());
  auto r = bacaSemua(p, 16 << 20, 1 << 20);
  EXPECT_TRUE(r.bingkai.empty());
  EXPECT_EQ(r.galat, "ditutup oleh klien");
  // Grown by doubling as bytes came: far below what was announced.
  EXPECT_GE(anggaran.terpakai(), 100u << 10);
  EXPECT_LE(anggaran.terpakai(), 256u << 10);
  p.henti();
  EXPECT_EQ(anggaran.terpakai(), 0u);
}

TEST(PembacaBingkai, PertukaranSebelumBingkaiLaluBingkaiDariBacaanYangSama) {
  // An upgrade request and the first frame arrive in one read.
  const std::string kepala = "GET / HTTP/1.1\r\n\r\n";
  AliranUji a;
  a.isi.assign(kepala.begin(), kepala.end());
  tambahBingkai(a.isi, kBingkaiJson, 4, 'a');
  AnggaranMemori anggaran(1 << 20);
  PembacaBingkai p(anggaran, a.sumber());
  ASSERT_TRUE(jalankan(p.isi()));
  ASSERT_GE(p.ada().size(), kepala.size());
  EXPECT_EQ(p.ada().substr(0, kepala.size()), kepala);
  p.ambil(kepala.size());
  auto r = bacaSemua(p, 100, 100);
  ASSERT_EQ(r.bingkai.size(), 1u);
  EXPECT_EQ(std::string(r.bingkai[0].badan->begin(), r.bingkai[0].badan->end()), "abcd");
}

}  // namespace
}  // namespace kavra
