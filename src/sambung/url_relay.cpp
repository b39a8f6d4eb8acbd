/*
 * Splits a relay URL into scheme, host, port and request target. It rejects control bytes,
 * lowercases the scheme, drops the fragment and splits off the query, then requires a "//"
 * authority. uraiHost checks the host and port, and escape rebuilds the path and query with
 * percent escapes. The result keeps the authority, without user info, in `host`, and the target is
 * at least "/".
 */
#include "sambung/url_relay.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kavra {
namespace {

bool heks(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool semuaAngka(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Characters a path or query may carry as they are.
bool bolehApaAdanya(unsigned char c, bool query) {
  if (std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@/", c)) return true;
  return query && c == '?';
}

// Keeps valid percent escapes and allowed characters; escapes every other byte. A "%" not
// followed by two hexadecimal digits fails in a path and is escaped in a query.
Hasil<std::string> escape(std::string_view s, bool query) {
  static constexpr char kHeks[] = "0123456789ABCDEF";
  std::string keluar;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // A valid escape such as "%2F" is copied unchanged; a "%" with fewer than two hex digits after
    // it falls through.
    if (c == '%' && i + 2 < s.size() && heks(s[i + 1]) && heks(s[i + 2])) {
      keluar.append(s.substr(i, 3));
      i += 2;
    } else if (c == '%' && !query) {
      return gagal("escape % tidak valid");
    } else if (bolehApaAdanya(c, query)) {
      keluar += static_cast<char>(c);
    } else {
      // Any other byte becomes an uppercase escape, so a space becomes "%20".
      keluar += '%';
      keluar += kHeks[c >> 4];
      keluar += kHeks[c & 15];
    }
  }
  return keluar;
}

bool karakterHost(unsigned char c) {
  return std::isalnum(c) || std::strchr("-._~!$&'()*+,;=%", c) != nullptr;
}

Hasil<void> uraiHost(std::string_view otoritas, UrlRelay& u) {
  // User info is dropped up to the last '@', so "a@b@h:1" leaves "h:1".
  if (auto at = otoritas.rfind('@'); at != std::string_view::npos) {
    otoritas.remove_prefix(at + 1);
  }
  u.host = otoritas;
  std::string_view sisa;
  // A bracketed IPv6 host keeps only what lies between the brackets; after "]" only a ":port" may
  // follow.
  if (!otoritas.empty() && otoritas.front() == '[') {
    auto tutup = otoritas.find(']');
    if (tutup == std::string_view::npos) return gagal("kurung ] tidak ada");
    std::string_view nama = otoritas.substr(1, tutup - 1);
    if (!std::all_of(nama.begin(), nama.end(), [](char c) {
          return heks(c) || c == ':' || c == '.' || c == '%' ||
                 std::isalnum(static_cast<unsigned char>(c));
        })) {
      return gagal("host IPv6 tidak valid");
    }
    u.namaHost = nama;
    sisa = otoritas.substr(tutup + 1);
    if (!sisa.empty() && sisa.front() != ':') return gagal("port tidak valid");
  } else {
    // With "h:2100" the host is "h" and the port text is ":2100"; with no colon, npos makes the
    // whole authority the host.
    auto titikDua = otoritas.rfind(':');
    std::string_view nama = otoritas.substr(0, titikDua);
    if (!std::all_of(nama.begin(), nama.end(),
                     [](char c) { return karakterHost(static_cast<unsigned char>(c)); })) {
      return gagal("host tidak valid");
    }
    u.namaHost = nama;
    if (titikDua != std::string_view::npos) sisa = otoritas.substr(titikDua);
  }
  // A trailing ":" leaves an empty port text, which passes the digit check, so `port` is set to
  // "".
  if (!sisa.empty()) {
    sisa.remove_prefix(1);
    if (!semuaAngka(sisa)) return gagal("port tidak valid");
    u.port = sisa;
  }
  return {};
}

}  // namespace

Hasil<UrlRelay> uraiUrlRelay(std::string_view s) {
  if (std::any_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
      })) {
    return gagal("karakter kendali dalam URL");
  }
  UrlRelay u;
  auto titikDua = s.find(':');
  if (titikDua == std::string_view::npos || titikDua == 0 ||
      !std::isalpha(static_cast<unsigned char>(s[0]))) {
    return gagal("skema tidak ada");
  }
  for (char c : s.substr(0, titikDua)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("+-.", c)) {
      return gagal("skema tidak valid");
    }
    u.skema += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::string_view sisa = s.substr(titikDua + 1);
  // The fragment is cut before the query is looked for, so a '?' inside the fragment is ignored.
  sisa = sisa.substr(0, sisa.find('#'));
  std::string_view query;
  bool adaQuery = false;
  if (auto tanya = sisa.find('?'); tanya != std::string_view::npos) {
    query = sisa.substr(tanya + 1);
    sisa = sisa.substr(0, tanya);
    adaQuery = true;
  }
  if (sisa.substr(0, 2) != "//") return gagal("otoritas tidak ada");
  sisa.remove_prefix(2);
  auto garis = sisa.find('/');
  std::string_view path = garis == std::string_view::npos ? "" : sisa.substr(garis);
  if (auto r = uraiHost(sisa.substr(0, garis), u); !r) return gagal(r.error());
  auto jalur = escape(path, false);
  if (!jalur) return gagal(jalur.error());
  u.target = jalur->empty() ? "/" : *jalur;
  if (adaQuery) {
    auto q = escape(query, true);
    if (!q) return gagal(q.error());
    u.target += "?" + *q;
  }
  return u;
}

}  // namespace kavra
