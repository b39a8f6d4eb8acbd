// The TLS stream of the relay links on a loopback pair, with the links' own PSK contexts.
#include "relay/aliran_tls.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/ssl/context.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "relay/tls_simpul.h"

namespace kavra {
namespace {

using Untai = asio::strand<asio::io_context::executor_type>;

// A connected server and client stream, each on its own strand, with two I/O threads.
class AliranTlsUji : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("aliran_tls_uji_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    kunci_ = kunciDari("rahasia-aliran-uji-0123456789");
    kunciLain_ = kunciDari("rahasia-lain-sama-sekali-987654");
    ASSERT_TRUE(pasangTlsSimpul(ctxServer_, kunci_, true));
    ASSERT_TRUE(pasangTlsSimpul(ctxKlien_, kunci_, false));
    ASSERT_TRUE(pasangTlsSimpul(ctxKlienLain_, kunciLain_, false));
    for (int i = 0; i < 2; ++i) benang_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    kerja_.reset();
    for (auto& b : benang_) b.join();
    server_.reset();
    klien_.reset();
    std::filesystem::remove_all(folder_);
  }

  KunciSimpul kunciDari(const std::string& rahasia) {
    const auto berkas = folder_ / std::to_string(std::hash<std::string>{}(rahasia));
    std::ofstream(berkas) << rahasia << "\n";
    auto k = bacaRahasiaSimpul(berkas.string());
    EXPECT_TRUE(k) << k.error().teks;
    return k ? *k : KunciSimpul{};
  }

  // A loopback TCP pair wrapped in streams; the client uses `ctxKlien`.
  void sambung(asio::ssl::context& ctxKlien) {
    asio::ip::tcp::acceptor a(io_, {asio::ip::make_address("127.0.0.1"), 0});
    asio::ip::tcp::socket k(untaiKlien_);
    k.connect(a.local_endpoint());
    server_ = std::make_unique<AliranTls>(a.accept(untaiServer_), ctxServer_.native_handle());
    klien_ = std::make_unique<AliranTls>(std::move(k), ctxKlien.native_handle());
  }

  // Runs `f` on strand `u`; a run that hangs fails the test and is ended by closing both
  // sockets.
  template <class F>
  auto jalankan(Untai& u, F f) {
    return asio::co_spawn(u, std::move(f), asio::use_future);
  }
  template <class T>
  T tunggu(std::future<T>& f) {
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "macet";
      asio::post(untaiServer_, [this] { server_->soket().close(); });
      asio::post(untaiKlien_, [this] { klien_->soket().close(); });
    }
    return f.get();
  }

  // Both handshakes at once; their results.
  std::pair<Hasil<void>, Hasil<void>> jabatKeduanya() {
    auto s = jalankan(untaiServer_, [this] { return server_->jabat(true); });
    auto k = jalankan(untaiKlien_, [this] { return klien_->jabat(false); });
    auto hs = tunggu(s);
    auto hk = tunggu(k);
    return {std::move(hs), std::move(hk)};
  }

  void jabatBerhasil() {
    sambung(ctxKlien_);
    auto [s, k] = jabatKeduanya();
    ASSERT_TRUE(s) << s.error().teks;
    ASSERT_TRUE(k) << k.error().teks;
  }

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> kerja_{
      io_.get_executor()};
  Untai untaiServer_{asio::make_strand(io_)}, untaiKlien_{asio::make_strand(io_)};
  std::vector<std::thread> benang_;
  std::filesystem::path folder_;
  KunciSimpul kunci_{}, kunciLain_{};
  asio::ssl::context ctxServer_{asio::ssl::context::tls_server};
  asio::ssl::context ctxKlien_{asio::ssl::context::tls_client};
  asio::ssl::context ctxKlienLain_{asio::ssl::context::tls_client};
  std::unique_ptr<AliranTls> server_, klien_;
};

// Writes `data` as frames of 1 byte to 1 MiB, each handed over as one to three buffers.
asio::awaitable<Hasil<void>> tulisBingkai(AliranTls& a, const std::vector<std::uint8_t>& data,
                                          unsigned benih) {
  std::mt19937 acak(benih);
  constexpr std::size_t kUkuran[] = {1, 100, 16384, 70000, 1 << 20};
  std::size_t posisi = 0;
  while (posisi < data.size()) {
    std::size_t n = 1 + acak() % kUkuran[acak() % std::size(kUkuran)];
    n = std::min(n, data.size() - posisi);
    const std::uint8_t* p = data.data() + posisi;
    std::size_t potong1 = acak() % (n + 1), potong2 = potong1 + acak() % (n - potong1 + 1);
    asio::const_buffer b[] = {
        {p, potong1}, {p + potong1, potong2 - potong1}, {p + potong2, n - potong2}};
    auto h = co_await a.tulisSemua(b);
    if (!h) co_return gagal(h.error());
    if (*h != n) co_return gagal("tulisSemua: jumlah salah");
    posisi += n;
  }
  co_return Hasil<void>{};
}

// Reads until `data` came whole, in pieces of varied size; fails on the first differing byte.
asio::awaitable<Hasil<void>> bacaBandingkan(AliranTls& a, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> buf(300'000);
  constexpr std::size_t kMinta[] = {1, 7, 65536, 300'000};
  std::size_t posisi = 0;
  for (std::size_t i = 0; posisi < data.size(); ++i) {
    std::size_t minta = std::min(kMinta[i % std::size(kMinta)], data.size() - posisi);
    auto n = co_await a.bacaSebagian(std::span(buf.data(), minta));
    if (!n) co_return gagal(n.error());
    if (*n == 0 || *n > minta) co_return gagal("bacaSebagian: jumlah salah");
    if (std::memcmp(buf.data(), data.data() + posisi, *n) != 0) {
      co_return gagal("beda di sekitar byte " + std::to_string(posisi));
    }
    posisi += *n;
  }
  co_return Hasil<void>{};
}

std::vector<std::uint8_t> acakan(std::size_t n, unsigned benih) {
  std::vector<std::uint8_t> v(n);
  std::mt19937 acak(benih);
  for (auto& b : v) b = static_cast<std::uint8_t>(acak());
  return v;
}

TEST_F(AliranTlsUji, LimaPuluhMiBDuaArahSekaligusUtuhDanUrut) {
  jabatBerhasil();
  const auto keKlien = acakan(50u << 20, 1), keServer = acakan(50u << 20, 2);
  auto tulisS = jalankan(untaiServer_, [&] { return tulisBingkai(*server_, keKlien, 3); });
  auto bacaS = jalankan(untaiServer_, [&] { return bacaBandingkan(*server_, keServer); });
  auto tulisK = jalankan(untaiKlien_, [&] { return tulisBingkai(*klien_, keServer, 4); });
  auto bacaK = jalankan(untaiKlien_, [&] { return bacaBandingkan(*klien_, keKlien); });
  for (auto* f : {&tulisS, &bacaS, &tulisK, &bacaK}) {
    auto h = tunggu(*f);
    EXPECT_TRUE(h) << h.error().teks;
  }
}

TEST_F(AliranTlsUji, RahasiaLainGagalDiKeduaUjung) {
  sambung(ctxKlienLain_);
  auto [s, k] = jabatKeduanya();
  EXPECT_FALSE(s);
  EXPECT_FALSE(k);
}

// The server sends some bytes and closes: the client gets them, then the end of the stream.
TEST_F(AliranTlsUji, LawanMenutupBacaDapatSisaLaluAkhir) {
  jabatBerhasil();
  const auto data = acakan(100'000, 5);
  auto t = jalankan(untaiServer_, [&]() -> asio::awaitable<Hasil<std::size_t>> {
    asio::const_buffer b(data.data(), data.size());
    auto h = co_await server_->tulisSemua(std::span(&b, 1));
    server_->soket().close();
    co_return h;
  });
  auto b = jalankan(untaiKlien_, [&]() -> asio::awaitable<Hasil<std::size_t>> {
    auto h = co_await bacaBandingkan(*klien_, data);
    if (!h) co_return gagal(h.error());
    std::uint8_t x[16];
    co_return co_await klien_->bacaSebagian(x);
  });
  auto ht = tunggu(t);
  ASSERT_TRUE(ht) << ht.error().teks;
  auto hb = tunggu(b);
  ASSERT_FALSE(hb);
  EXPECT_EQ(hb.error().teks, "ditutup oleh klien");
}

// The server closes with the client's bytes unread: the client's writes fail, never hang.
TEST_F(AliranTlsUji, LawanMenutupTulisGagal) {
  jabatBerhasil();
  const auto data = acakan(1 << 20, 6);
  asio::post(untaiServer_, [this] { server_->soket().close(); });
  auto t = jalankan(untaiKlien_, [&]() -> asio::awaitable<Hasil<std::size_t>> {
    asio::const_buffer b(data.data(), data.size());
    for (;;) {
      auto h = co_await klien_->tulisSemua(std::span(&b, 1));
      if (!h) co_return h;
    }
  });
  EXPECT_FALSE(tunggu(t));
}

// Closing the local socket ends a read waiting for bytes that never come, and a write waiting
// for room the peer never makes (small socket buffers, nothing read). The close runs on the
// stream's strand after the operation is under way (the closer takes a few turns of the strand).
TEST_F(AliranTlsUji, TutupSoketSendiriMembatalkanYangMenunggu) {
  const auto data = acakan(8 << 20, 7);
  for (bool tulis : {false, true}) {
    SCOPED_TRACE(tulis ? "tulis" : "baca");
    jabatBerhasil();
    klien_->soket().set_option(asio::socket_base::send_buffer_size(16 << 10));
    server_->soket().set_option(asio::socket_base::receive_buffer_size(16 << 10));
    auto op = jalankan(untaiKlien_, [&]() -> asio::awaitable<Hasil<std::size_t>> {
      if (tulis) {
        asio::const_buffer b(data.data(), data.size());
        co_return co_await klien_->tulisSemua(std::span(&b, 1));
      }
      std::uint8_t x[16];
      co_return co_await klien_->bacaSebagian(x);
    });
    auto tutup = jalankan(untaiKlien_, [&]() -> asio::awaitable<void> {
      for (int i = 0; i < 3; ++i) co_await asio::post(untaiKlien_, asio::use_awaitable);
      klien_->soket().close();
    });
    tunggu(tutup);
    auto h = tunggu(op);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().jenis, JenisGalat::Tertutup) << h.error().teks;
  }
}

}  // namespace
}  // namespace kavra
