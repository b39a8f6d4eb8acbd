#pragma once
// Client addresses as the relay counts them: the key of the per-address limits and the set of
// proxies whose X-Real-IP header is believed.
#include <asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

// `a` with an IPv4-mapped IPv6 address turned into the IPv4 address it carries.
asio::ip::address alamatPolos(const asio::ip::address& a);

// The key the per-address limits count under: the IPv4 address, or the /64 prefix of an IPv6
// one ("2001:db8::/64").
std::string kunciAlamat(const asio::ip::address& a);

// "HOST:PORT", "[v6]:PORT" or ":PORT" (host `bawaan`) as host and port texts.
Hasil<std::pair<std::string, std::string>> pisahAlamat(const std::string& alamat,
                                                       const char* bawaan);

// An address or a network "ADDR/LEN".
struct JaringanIp {
  asio::ip::address awal;
  unsigned panjang = 0;  // prefix bits; 32 or 128 for a single address
};

// Parses "192.0.2.7", "2001:db8::1", "127.0.0.0/8" or "fd00::/8"; fails naming the text.
Hasil<JaringanIp> uraiJaringanIp(std::string_view teks);

// True when `a` (IPv4-mapped counts as IPv4) lies inside `j`.
bool dalamJaringan(const JaringanIp& j, const asio::ip::address& a);

// The proxies whose X-Real-IP header names the client. Entries that do not parse are skipped
// (the settings check refuses them first).
class DaftarProksi {
 public:
  explicit DaftarProksi(const std::vector<std::string>& daftar);
  bool percaya(const asio::ip::address& a) const;

 private:
  std::vector<JaringanIp> jaringan_;
};

}  // namespace kavra
