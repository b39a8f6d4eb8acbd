// TCP connections on loopback: connecting, deadlines, end of stream, and shutdown from another
// thread waking blocked operations.
#include "jaringan/koneksi_tcp.h"

#include <gtest/gtest.h>

#include <thread>

#include "jaringan/pendengar_tcp.h"

using namespace std::chrono_literals;

namespace kavra {
namespace {

struct Sepasang {
  std::unique_ptr<PendengarTcp> l;
  std::shared_ptr<KoneksiTcp> klien, server;
  explicit Sepasang(const char* host = "127.0.0.1") {
    auto d = PendengarTcp::dengar(host, 0);
    EXPECT_TRUE(d) << d.error().teks;
    l = std::move(*d);
    auto k = KoneksiTcp::hubungi(host, l->port(), 2s);
    EXPECT_TRUE(k) << k.error().teks;
    klien = *k;
    auto s = l->terima(Jam::now() + 2s);
    EXPECT_TRUE(s);
    server = *s;
  }
};

TEST(KoneksiTcp, MembawaBitaDuaArahDanTahuAlamatnya) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    Sepasang p(host);
    std::string pesan = "halo";
    ASSERT_TRUE(p.klien->tulis(std::span(reinterpret_cast<const std::uint8_t*>(pesan.data()), 4)));
    std::uint8_t buf[16];
    auto n = p.server->baca(buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, buf + *n), "halo");
    EXPECT_EQ(p.klien->alamatJauh(), p.server->alamatLokal());
    if (std::string(host) == "::1") {
      EXPECT_TRUE(p.klien->alamatJauh().starts_with("[::1]:"));
    }
  }
}

TEST(KoneksiTcp, TenggatAkhirAliranDanPenolakan) {
  Sepasang p;
  std::uint8_t buf[4];
  p.server->aturBatasBaca(Jam::now() + 20ms);
  auto r = p.server->baca(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::WaktuHabis);

  p.server->aturBatasBaca(tanpaBatas);
  p.klien->tutup();
  r = p.server->baca(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::AkhirAliran);

  auto port = p.l->port();
  p.l.reset();
  auto k = KoneksiTcp::hubungi("127.0.0.1", port, 1s);
  EXPECT_FALSE(k);

  auto l = PendengarTcp::dengar("127.0.0.1", 0);
  ASSERT_TRUE(l);
  auto t = (*l)->terima(Jam::now() + 10ms);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().jenis, JenisGalat::WaktuHabis);
}

TEST(KoneksiTcp, ShutdownDariUtasLainMembangunkanBacaDanTulisYangTertahan) {
  // Each blocked call is woken by the shutdown of its own connection. (One pair for both would
  // race: a peer shut down for reading discards what arrives, so the write could complete.)
  Sepasang p, q;
  std::jthread pembaca([&] {
    std::uint8_t buf[4];
    auto r = p.server->baca(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().jenis, JenisGalat::Tertutup);
  });
  std::jthread penulis([&] {
    std::vector<std::uint8_t> banyak(64 << 20);
    auto r = q.klien->tulis(banyak);  // the server never reads, so this blocks
    ASSERT_FALSE(r);
  });
  std::this_thread::sleep_for(50ms);
  p.server->tutup();
  q.klien->tutup();
  pembaca.join();
  penulis.join();
  std::uint8_t b[1] = {1};
  EXPECT_EQ(q.klien->tulis(b).error().jenis, JenisGalat::Tertutup);
}

TEST(KoneksiTcp, MenutupPendengarMembangunkanTerima) {
  auto l = PendengarTcp::dengar("127.0.0.1", 0);
  ASSERT_TRUE(l);
  std::jthread t([&] {
    auto r = (*l)->terima();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().jenis, JenisGalat::Tertutup);
  });
  std::this_thread::sleep_for(30ms);
  (*l)->tutup();
}

}  // namespace
}  // namespace kavra
