// The TLS connection under concurrent use: deadlines, closing from another task, and traffic in
// both directions at once.
#include "jaringan/koneksi_tls.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bantu/sambung_uji.h"
#include "sambung/buka_relay.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

class KoneksiTlsUji : public SambungUji {
 protected:
  std::shared_ptr<KoneksiTls> buka(PelayanUji& pelayan) {
    auto r = bukaRelay("localhost:" + std::to_string(pelayan.port()), p_);
    EXPECT_TRUE(r) << r.error().teks;
    auto tls = std::dynamic_pointer_cast<KoneksiTls>(r->pesan);
    EXPECT_NE(tls, nullptr);
    return tls;
  }
};

TEST_F(KoneksiTlsUji, BatasBacaLaluTetapBisaDipakai) {
  std::promise<void> kirim;
  auto siap = kirim.get_future().share();
  PelayanUji pelayan(&sert().localhost(), [siap](std::shared_ptr<SisiUji> s) {
    siap.wait();
    s->tulisTeks("terlambat");
    s->bacaSampai("selesai");
  });
  auto tls = buka(pelayan);
  EXPECT_GE(tls->versi(), "TLSv1.2");
  std::uint8_t buf[64];
  tls->aturBatasBaca(Jam::now() + 50ms);
  auto r = tls->baca(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::WaktuHabis);
  kirim.set_value();
  tls->aturBatasBaca(Jam::now() + 3s);
  r = tls->baca(buf);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *r), "terlambat");
}

TEST_F(KoneksiTlsUji, TutupDariTugasLainMembangunkanBaca) {
  PelayanUji pelayan(&sert().localhost(), [](std::shared_ptr<SisiUji> s) { s->bacaSampai("x"); });
  auto tls = buka(pelayan);
  auto baca = std::async(std::launch::async, [&] {
    std::uint8_t buf[16];
    return tls->baca(buf);
  });
  std::this_thread::sleep_for(50ms);
  tls->tcp()->tutup();
  ASSERT_EQ(baca.wait_for(2s), std::future_status::ready);
  auto r = baca.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().jenis, JenisGalat::Tertutup);
  std::uint8_t b = 1;
  EXPECT_EQ(tls->tulis(std::span(&b, 1)).error().jenis, JenisGalat::Tertutup);
}

// The server echoes; the client writes 4 MiB in frame-like pieces while its reader takes the echo,
// so reads and writes run at the same time on one TLS session.
TEST_F(KoneksiTlsUji, BacaTulisSerentak) {
  PelayanUji pelayan(&sert().localhost(), [](std::shared_ptr<SisiUji> s) {
    std::uint8_t buf[16384];
    while (auto n = s->baca(buf)) {
      if (!s->tulis(std::span(buf, *n))) return;
    }
  });
  auto tls = buka(pelayan);
  constexpr std::size_t kJumlah = 4 << 20;
  std::vector<std::uint8_t> kirim(kJumlah);
  for (std::size_t i = 0; i < kJumlah; ++i)
    kirim[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  auto pembaca = std::async(std::launch::async, [&] {
    std::vector<std::uint8_t> dapat;
    std::vector<std::uint8_t> buf(65536);
    tls->aturBatasBaca(Jam::now() + 20s);
    while (dapat.size() < kJumlah) {
      auto n = tls->baca(buf);
      if (!n) break;
      dapat.insert(dapat.end(), buf.begin(), buf.begin() + static_cast<long>(*n));
    }
    return dapat;
  });
  tls->aturBatasTulis(Jam::now() + 20s);
  std::span<const std::uint8_t> sisa(kirim);
  while (!sisa.empty()) {
    // A 5-byte head announced as "more follows", then a body, as frames are written.
    std::size_t n = std::min<std::size_t>(sisa.size(), 5 + 70000);
    ASSERT_TRUE(tls->tulis(sisa.first(5), true));
    ASSERT_TRUE(tls->tulis(sisa.subspan(5, n - 5)));
    sisa = sisa.subspan(n);
  }
  auto dapat = pembaca.get();
  EXPECT_TRUE(dapat == kirim) << dapat.size();
}

}  // namespace
}  // namespace kavra
