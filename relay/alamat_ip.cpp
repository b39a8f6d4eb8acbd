/*
 * Turns client addresses into the forms the relay compares. alamatPolos folds an IPv4-mapped IPv6
 * address to IPv4, and kunciAlamat, uraiJaringanIp and dalamJaringan all call it first, so a v4
 * client seen on a dual-stack socket matches v4 keys and networks. DaftarProksi keeps the networks
 * that parse and tests an address against each, prefix bit by prefix bit. pisahAlamat splits
 * listener texts at their last colon.
 */
#include "relay/alamat_ip.h"

#include <algorithm>
#include <charconv>

#include "dasar/format.h"

namespace kavra {

asio::ip::address alamatPolos(const asio::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  }
  return a;
}

std::string kunciAlamat(const asio::ip::address& asal) {
  auto a = alamatPolos(asal);
  if (a.is_v4()) return a.to_string();
  auto b = a.to_v6().to_bytes();
  // Zeroes all but the first 8 bytes (64 bits), so every address of one /64 gives the same key:
  // 2001:db8::1 and 2001:db8::ffff both give "2001:db8::/64".
  std::fill(b.begin() + 8, b.end(), 0);
  return asio::ip::address_v6(b).to_string() + "/64";
}

Hasil<JaringanIp> uraiJaringanIp(std::string_view teks) {
  auto galat = [&] { return gagal(susunTeks("%q bukan alamat IP atau jaringan", teks)); };
  auto garis = teks.find('/');
  asio::error_code ec;
  auto a = asio::ip::make_address(std::string(teks.substr(0, garis)), ec);
  if (ec) return galat();
  a = alamatPolos(a);
  // Without "/LEN" the prefix is the full width, so a bare address matches only itself.
  JaringanIp j{a, a.is_v4() ? 32u : 128u};
  if (garis != std::string_view::npos) {
    auto p = teks.substr(garis + 1);
    unsigned n = 0;
    auto [ujung, e] = std::from_chars(p.data(), p.data() + p.size(), n);
    if (p.empty() || e != std::errc() || ujung != p.data() + p.size() || n > j.panjang) {
      return galat();
    }
    j.panjang = n;
  }
  return j;
}

bool dalamJaringan(const JaringanIp& j, const asio::ip::address& asal) {
  auto a = alamatPolos(asal);
  // An address of the other family is never inside, whatever the prefix length.
  if (a.is_v4() != j.awal.is_v4()) return false;
  auto sama = [&](const auto& x, const auto& y) {
    unsigned sisa = j.panjang;
    for (std::size_t i = 0; i < x.size() && sisa > 0; ++i) {
      unsigned bit = std::min(sisa, 8u);
      // Masks the top `bit` bits of this byte. With panjang 20, bytes 0 and 1 compare whole and
      // byte 2 under 0xf0; sisa then reaches 0 and the loop stops.
      auto topeng = static_cast<unsigned char>(0xff << (8 - bit));
      if ((x[i] & topeng) != (y[i] & topeng)) return false;
      sisa -= bit;
    }
    return true;
  };
  if (a.is_v4()) return sama(a.to_v4().to_bytes(), j.awal.to_v4().to_bytes());
  return sama(a.to_v6().to_bytes(), j.awal.to_v6().to_bytes());
}

DaftarProksi::DaftarProksi(const std::vector<std::string>& daftar) {
  for (const auto& t : daftar) {
    // Entries that fail to parse are dropped without a word.
    if (auto j = uraiJaringanIp(t)) jaringan_.push_back(*j);
  }
}

bool DaftarProksi::percaya(const asio::ip::address& a) const {
  return std::any_of(jaringan_.begin(), jaringan_.end(),
                     [&](const JaringanIp& j) { return dalamJaringan(j, a); });
}

Hasil<std::pair<std::string, std::string>> pisahAlamat(const std::string& alamat,
                                                       const char* bawaan) {
  // The last colon, so the colons of an IPv6 host stay in the host: "[::1]:443" splits into
  // "[::1]" and "443", and the brackets come off below.
  auto titik = alamat.rfind(':');
  if (titik == std::string::npos) return gagal(susunTeks("alamat %q tanpa port", alamat));
  std::string host = alamat.substr(0, titik), port = alamat.substr(titik + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // ":8080" leaves the host empty, so `bawaan` takes its place.
  if (host.empty()) host = bawaan;
  if (port.empty()) return gagal(susunTeks("alamat %q tanpa port", alamat));
  return std::pair{host, port};
}

}  // namespace kavra
