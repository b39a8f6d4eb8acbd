#pragma once
// Settings of the relay server. Every time limit has its production default here; tests set
// milliseconds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kavra {

struct PengaturanRelay {
  // Listen addresses as "HOST:PORT" ("[::1]:0" for IPv6, port 0 picks a free port); empty is off.
  std::string tcp;    // plain TCP
  std::string tls;    // direct TLS
  std::string https;  // HTTPS with the upgrade exchange
  // The upgrade exchange over plain HTTP, for a reverse proxy that ends TLS in front of the relay.
  // ":PORT" binds loopback only.
  std::string http;
  // Peers of the http listener whose X-Real-IP header names the client: addresses or networks
  // ("ADDR/LEN"). From any other peer the header is ignored and the peer counts as the client.
  std::vector<std::string> proksiTepercaya{"127.0.0.0/8", "::1"};
  // Listeners ("tcp", "tls", "https") behind a TCP load balancer: a link from a trusted proxy
  // there starts with a PROXY protocol header (version 1 or 2) that names the client.
  std::vector<std::string> kepalaProksi;
  std::string sertifikat;  // PEM certificate chain (leaf first), needed by tls and https
  std::string kunci;       // PEM private key
  // Folder of the database that keeps the codes across restarts; empty keeps them in memory.
  std::string data;
  // Address of the Prometheus metrics listener (GET /metrics over plain HTTP); empty is off.
  // ":PORT" binds loopback only.
  std::string metrik;

  // Several relays behind one name share their codes through Redis ("redis://HOST:PORT"). Then
  // `simpul` is where the other relays reach this one ("HOST:PORT"; it listens there for their
  // links, port 0 picks a free port) and `rahasiaSimpul` the file with the secret all relays of
  // the group share; the three come together or not at all. Without `redis` nothing is shared.
  std::string redis;
  std::string simpul;
  std::string rahasiaSimpul;
  // How long this relay's entry and its codes' leases live in Redis without renewal; they are
  // renewed every third of it, so a relay that dies loses its codes within this time.
  std::chrono::milliseconds sewaSimpul{6000};
  // Limits of one Redis connect and of one batch of replies.
  std::chrono::milliseconds batasRedis{1000};

  // I/O threads; 0 runs one per core.
  unsigned benang = 0;

  std::chrono::milliseconds ping{5000};    // "ping" period on every admitted link
  std::chrono::milliseconds diam{20000};   // a link without a complete frame this long is closed
  std::chrono::milliseconds jabat{10000};  // TLS handshake plus upgrade request
  std::chrono::milliseconds statistik{60000};    // statistics log period; 0 turns it off
  std::chrono::milliseconds jendelaCari{60000};  // window of the failed look-up limit
  int batasCari = 10;                            // failed code look-ups per address and window
  // Links one client address (IPv6: one /64) may hold at once, and how many of those may not
  // have greeted yet; a link beyond either is closed as soon as it is accepted.
  int tautanPerAlamat = 256;
  int belumSalamPerAlamat = 32;
  std::chrono::milliseconds tertinggal{10000};  // how long a send queue may stay over its mark

  std::size_t bingkaiPenonton = 1 << 20;  // largest binary frame body accepted from a viewer
  std::size_t bingkaiTuan = 16 << 20;     // largest binary frame body accepted from a host
  std::size_t salam = 64 << 10;           // largest greeting frame, also after inflating
  std::size_t json = 1 << 20;             // largest JSON frame after the greeting, also inflated
  std::size_t antrian = 40 << 20;         // bytes queued for one link before it is closed
  // Bytes the relay may hold in frames being read and in send queues, all links together; a
  // link that would pass it is closed. 0 means half of the physical memory.
  std::size_t anggaran = 0;

  std::chrono::hours simpanKode{24};  // how long a code is kept for its last application ID
  std::size_t kodeIngat = 100'000;    // most codes kept so; the oldest are forgotten first
};

// The memory budget in force: `anggaran`, or half of the physical memory when it is 0.
std::size_t anggaranMemori(const PengaturanRelay& p);

// The I/O threads in force: `benang`, or one per core when it is 0.
unsigned jumlahBenang(const PengaturanRelay& p);

// The queue level above which a link's producers stop reading until it drains.
inline std::size_t ambangAntrian(const PengaturanRelay& p) {
  return std::min<std::size_t>(p.antrian / 2, std::size_t{4} << 20);
}

}  // namespace kavra
