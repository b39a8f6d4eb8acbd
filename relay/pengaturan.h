#pragma once
// Settings of the relay server. Every time limit has its production default here; tests set
// milliseconds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

namespace kavra {

struct PengaturanRelay {
  // Listen addresses as "HOST:PORT" ("[::1]:0" for IPv6, port 0 picks a free port); empty is off.
  std::string tcp;         // plain TCP
  std::string tls;         // direct TLS
  std::string https;       // HTTPS with the upgrade exchange
  std::string sertifikat;  // PEM certificate chain (leaf first), needed by tls and https
  std::string kunci;       // PEM private key

  std::chrono::milliseconds ping{5000};    // "ping" period on every admitted link
  std::chrono::milliseconds diam{20000};   // a link without a complete frame this long is closed
  std::chrono::milliseconds jabat{10000};  // TLS handshake plus upgrade request
  std::chrono::milliseconds statistik{60000};    // statistics log period; 0 turns it off
  std::chrono::milliseconds jendelaCari{60000};  // window of the failed look-up limit
  int batasCari = 10;                            // failed code look-ups per address and window
  std::chrono::milliseconds tertinggal{10000};   // how long a send queue may stay over its mark

  std::size_t bingkaiPenonton = 1 << 20;  // largest frame body accepted before and without hosting
  std::size_t bingkaiTuan = 16 << 20;     // largest frame body accepted from a host
  std::size_t antrian = 40 << 20;         // bytes queued for one link before it is closed
};

// The queue level above which a link's producers stop reading until it drains.
inline std::size_t ambangAntrian(const PengaturanRelay& p) {
  return std::min<std::size_t>(p.antrian / 2, std::size_t{4} << 20);
}

}  // namespace kavra
