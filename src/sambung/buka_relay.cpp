#include "sambung/buka_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "dasar/format.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/teks.h"
#include "dasar/versi.h"
#include "jaringan/jawaban_http.h"
#include "jaringan/koneksi_tls.h"
#include "sambung/periksa_sertifikat.h"
#include "sambung/sambungan_baca.h"

#ifndef KAVRA_RELAY_HOST
#define KAVRA_RELAY_HOST "relay.vevize-kavra.net"
#endif

namespace kavra {
namespace {

// Both limits are passed to bacaJawabanHttp when it reads the upgrade response.
constexpr std::size_t kBufferJawaban = 4096;
constexpr std::size_t kMaksKepala = 64 * 1024;

bool awalanKecil(std::string_view s, std::string_view awalan) {
  if (s.size() < awalan.size()) return false;
  for (std::size_t i = 0; i < awalan.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != awalan[i]) return false;
  }
  return true;
}

Hasil<std::uint16_t> angkaPort(std::string_view port, std::string_view alamat) {
  unsigned v = 0;
  // from_chars accepts no sign or space, and the ujung check rejects trailing characters: "80x"
  // fails, "99999" fails the range check, and "" fails.
  auto [ujung, ec] = std::from_chars(port.data(), port.data() + port.size(), v);
  if (port.empty() || ec != std::errc() || ujung != port.data() + port.size() || v > 65535) {
    return gagal(susunTeks("dial tcp: alamat %s: port tidak valid", alamat));
  }
  return static_cast<std::uint16_t>(v);
}

struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};

// "host:port" or "[v6]:port".
Hasil<HostPort> pisahHostPort(std::string_view a) {
  // "[::1]:2100" gives host "::1" and port "2100"; ":2100" gives an empty host.
  HostPort hp;
  std::string_view port;
  if (!a.empty() && a.front() == '[') {
    auto tutup = a.find(']');
    if (tutup == std::string_view::npos) {
      return gagal(susunTeks("dial tcp: alamat %s: kurung ] tidak ada", a));
    }
    // A closing bracket not directly followed by ':' has no port, e.g. "[::1]2100".
    if (tutup + 1 >= a.size() || a[tutup + 1] != ':') {
      return gagal(susunTeks("dial tcp: alamat %s: port tidak ada", a));
    }
    hp.host = a.substr(1, tutup - 1);
    port = a.substr(tutup + 2);
  } else {
    // The last colon splits host from port, so an unbracketed IPv6 literal such as "a:b:c" leaves
    // a colon in the host and is refused.
    auto titikDua = a.rfind(':');
    if (titikDua == std::string_view::npos) {
      return gagal(susunTeks("dial tcp: alamat %s: port tidak ada", a));
    }
    hp.host = a.substr(0, titikDua);
    if (hp.host.find(':') != std::string::npos) {
      return gagal(susunTeks("dial tcp: alamat %s: terlalu banyak titik dua", a));
    }
    port = a.substr(titikDua + 1);
  }
  auto p = angkaPort(port, a);
  if (!p) return gagal(p.error());
  hp.port = *p;
  return hp;
}

void aturKeepAlive(const KoneksiTcp& k, std::chrono::seconds periode) {
  // The keepalive options take whole seconds, so a zero or sub-second period is raised to 1
  // second, and the same value serves as idle time and probe interval.
  int detik = static_cast<int>(std::max<std::int64_t>(1, periode.count()));
  ::setsockopt(k.fd(), IPPROTO_TCP, TCP_KEEPIDLE, &detik, sizeof detik);
  ::setsockopt(k.fd(), IPPROTO_TCP, TCP_KEEPINTVL, &detik, sizeof detik);
}

Hasil<std::shared_ptr<KoneksiTcp>> hubungi(const HostPort& hp, const PengaturanSambung& p) {
  // An empty host means this machine, as a dialer takes ":port".
  auto k = KoneksiTcp::hubungi(hp.host.empty() ? "localhost" : hp.host, hp.port, p.batasHubung);
  // Keepalive is set only on a connection that was dialled successfully.
  if (k) aturKeepAlive(**k, p.keepAlive);
  return k;
}

// True for a host that names this machine: "localhost", 127.0.0.0/8, ::1 (also IPv4-mapped),
// or none at all (":port").
bool hostLoopback(const std::string& host) {
  // The size test makes "localhost.example.org" fail even though it starts with "localhost"; case
  // is ignored, so "LocalHost" passes.
  if (host.empty() || (host.size() == 9 && awalanKecil(host, "localhost"))) return true;
  in_addr a4{};
  if (::inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (::inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    // Byte 12 is the first octet of the embedded IPv4 address, e.g. 127 in ::ffff:127.0.0.1.
    return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
  }
  return false;
}

// Plain TCP carries the session unencrypted: to this machine only, unless
// REMOTE_KAVRA_RELAY_POLOS=1 allows any host (logged each time it is used for another host).
Hasil<void> periksaPolos(const HostPort& hp, std::string_view alamat) {
  if (hostLoopback(hp.host)) return {};
  // Only the exact value "1" allows another host; "0", "ya" or an unset variable refuse it.
  if (env("REMOTE_KAVRA_RELAY_POLOS") != "1") {
    return gagal(
        susunTeks("relay tanpa enkripsi %q ditolak: tcp:// hanya untuk komputer ini "
                  "(localhost, 127.0.0.1, ::1); REMOTE_KAVRA_RELAY_POLOS=1 mengizinkan "
                  "host lain",
                  alamat));
  }
  catatf("peringatan: relay %q tanpa enkripsi di luar komputer ini (REMOTE_KAVRA_RELAY_POLOS=1)",
         alamat);
  return {};
}

// Clears the raw connection's deadlines when it leaves scope.
struct BersihkanBatas {
  KoneksiTcp& k;
  // Runs on every return from sambungNumpang, success or failure, so the handshake deadline never
  // stays on the connection handed back.
  ~BersihkanBatas() { k.aturBatas(tanpaBatas); }
};

}  // namespace

std::vector<std::string> daftarRelay() {
  // Trimming applies to the whole value only; an all-blank value selects the defaults.
  std::string isi(rapikan(env("REMOTE_KAVRA_RELAY")));
  if (isi.empty()) {
    std::string host = KAVRA_RELAY_HOST;
    return {"https://" + host + "/relay-sambung", host + ":2100"};
  }
  std::vector<std::string> daftar;
  std::size_t awal = 0;
  for (;;) {
    auto koma = isi.find(',', awal);
    // When no comma remains, koma is npos and substr takes the rest. "a,,b" therefore yields an
    // empty middle piece, and a trailing comma yields an empty last piece.
    daftar.push_back(isi.substr(awal, koma - awal));
    if (koma == std::string::npos) break;
    awal = koma + 1;
  }
  return daftar;
}

std::string permintaanUpgrade(const UrlRelay& url) {
  std::string r = "GET ";
  r += url.target;
  r += " HTTP/1.1\r\nHost: ";
  r += url.host;
  r += "\r\nUser-Agent: ";
  r += kVersi;
  r += "\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n";
  return r;
}

Hasil<std::shared_ptr<Koneksi>> sambungNumpang(const std::shared_ptr<KoneksiTcp>& mentah,
                                               const UrlRelay& url, const PengaturanSambung& p) {
  // One deadline covers the TLS handshake, the request write and the response read together.
  mentah->aturBatas(Jam::now() + p.batasJabat);
  BersihkanBatas bersih{*mentah};
  auto tls = KoneksiTls::jabat(mentah, konfigurasiTLS(url.namaHost, p));
  if (!tls) return gagal(susunTeks("TLS: %v", tls.error().teks), tls.error().jenis);
  std::string minta = permintaanUpgrade(url);
  auto tulis =
      (*tls)->tulis(std::span(reinterpret_cast<const std::uint8_t*>(minta.data()), minta.size()));
  if (!tulis) return gagal(tulis.error());
  // Bytes read past the header block, such as a first frame sharing the TLS record with the 101
  // response, come back in sisa.
  auto jawab = bacaJawabanHttp(**tls, kMaksKepala, kBufferJawaban);
  if (!jawab) {
    return gagal(susunTeks("jawaban upgrade: %v", jawab.error().teks), jawab.error().jenis);
  }
  // Any status other than 101 is a refusal, even 200 OK.
  if (jawab->jawaban.kode != 101) {
    return gagal(susunTeks("upgrade ditolak: %s", jawab->jawaban.status));
  }
  // SambunganBaca yields the leftover bytes before reading more from the TLS connection.
  return std::make_shared<SambunganBaca>(*tls, std::move(jawab->sisa));
}

Hasil<RelayTerbuka> bukaRelay(std::string_view masukan, const PengaturanSambung& p) {
  std::string_view alamat = rapikan(masukan);
  bool polos = alamat.starts_with("tcp://");
  if (polos) alamat.remove_prefix(6);
  if (awalanKecil(alamat, "https://")) {
    auto url = uraiUrlRelay(alamat);
    if (!url || url->namaHost.empty())
      return gagal(susunTeks("alamat relay %q tidak valid", alamat));
    HostPort hp{url->namaHost, 443};
    if (!url->port.empty()) {
      // url->host is passed only for the error text; the port digits come from url->port.
      auto port = angkaPort(url->port, url->host);
      if (!port) return gagal(port.error());
      hp.port = *port;
    }
    auto mentah = hubungi(hp, p);
    if (!mentah) return gagal(mentah.error());
    auto pesan = sambungNumpang(*mentah, *url, p);
    // sambungNumpang leaves closing to the caller, so the raw connection is closed here.
    if (!pesan) {
      (*mentah)->tutup();
      return gagal(pesan.error());
    }
    return RelayTerbuka{std::move(*pesan), std::move(*mentah)};
  }
  auto hp = pisahHostPort(alamat);
  if (!hp) return gagal(hp.error());
  if (polos) {
    if (auto ok = periksaPolos(*hp, rapikan(masukan)); !ok) return gagal(ok.error());
  }
  auto mentah = hubungi(*hp, p);
  if (!mentah) return gagal(mentah.error());
  // For the plain form, both fields hold the same handle and no deadline is ever set.
  if (polos) return RelayTerbuka{*mentah, *mentah};
  (*mentah)->aturBatas(Jam::now() + p.batasJabat);
  // The TLS server name is the host without brackets, e.g. "::1" for "[::1]:2100"; the deadline
  // set just before is cleared on either outcome.
  auto tls = KoneksiTls::jabat(*mentah, konfigurasiTLS(hp->host, p));
  (*mentah)->aturBatas(tanpaBatas);
  if (!tls) {
    (*mentah)->tutup();
    return gagal(susunTeks("TLS: %v", tls.error().teks), tls.error().jenis);
  }
  return RelayTerbuka{std::move(*tls), std::move(*mentah)};
}

}  // namespace kavra
