#pragma once
// A fixture that runs the relay server in this process on a free loopback TCP port, with pings
// and the statistics line out of the way, and connects test peers to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bantu/klien_relay_uji.h"
#include "protokol/pesan.h"
#include "relay/server_relay.h"

namespace kavra {

class ServerRelayUji : public ::testing::Test {
 protected:
  // Starts the server; `ubah` changes the settings first. A failed start fails the test.
  void mulai(const std::function<void(PengaturanRelay&)>& ubah = {}) {
    PengaturanRelay a;
    a.tcp = "127.0.0.1:0";
    a.ping = std::chrono::milliseconds(60000);
    a.statistik = std::chrono::milliseconds(0);
    if (ubah) ubah(a);
    server_ = std::make_unique<ServerRelay>(a);
    auto ok = server_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;
    port_ = server_->port(JenisDengar::Tcp);
  }

  // A plain TCP peer, optionally from local address `dari`; null (and a failure) when refused.
  std::unique_ptr<KlienRelayUji> sambung(const std::string& dari = {}) {
    auto k = KlienRelayUji::tcp(port_, dari);
    EXPECT_TRUE(k);
    return k;
  }

  // A host and a viewer paired in one session.
  struct Pasangan {
    std::unique_ptr<KlienRelayUji> tuan, penonton;
    std::uint64_t id = 0;
  };

  std::unique_ptr<ServerRelay> server_;
  std::uint16_t port_ = 0;
};

// A message with the fields relay tests set.
inline Pesan pesan(const std::string& jenis, std::uint64_t id = 0, const std::string& teks = {}) {
  Pesan p;
  p.Jenis = jenis;
  p.ID = id;
  p.Teks = teks;
  return p;
}

}  // namespace kavra
