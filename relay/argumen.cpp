/*
 * Reads the relay's settings from command-line arguments and environment variables through one
 * table, daftarOpsi, where each option pairs a name with a setter that parses text into a field of
 * PengaturanRelay. uraiArgumen first collects the command-line pairs, then applies the variable of
 * every option absent from the command line, then the collected pairs, naming the source in any
 * failure. teksBantuan prints the same table with each variable name from namaEnv.
 */
#include "relay/argumen.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "dasar/format.h"
#include "dasar/teks.h"
#include "relay/alamat_ip.h"

namespace kavra {
namespace {

using Atur = std::function<Hasil<void>(PengaturanRelay&, const std::string&)>;

struct Opsi {
  const char* nama;
  const char* nilai;
  const char* teks;
  Atur atur;
};

Hasil<std::uint64_t> angka(std::string_view t) {
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Signs, trailing text and empty text fail, and so does a value past the 64-bit range.
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) {
    return gagal(susunTeks("%q bukan angka", t));
  }
  return v;
}

Atur teks(std::string PengaturanRelay::*f) {
  return [f](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
    a.*f = v;
    return {};
  };
}

Atur jumlah(int PengaturanRelay::*f) {
  return [f](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
    auto n = angka(v);
    // Limits must lie between 1 and 1000000, so the cast to int is exact.
    if (!n || *n < 1 || *n > 1'000'000) return gagal(susunTeks("%q bukan batas yang sah", v));
    a.*f = static_cast<int>(*n);
    return {};
  };
}

// Adds the comma-separated addresses or networks to the trusted proxies.
Hasil<void> tambahProksi(PengaturanRelay& a, const std::string& v) {
  std::string_view sisa = v;
  for (;;) {
    auto koma = sisa.find(',');
    auto bagian = rapikan(sisa.substr(0, koma));
    auto j = uraiJaringanIp(bagian);
    if (!j) return gagal(j.error());
    a.proksiTepercaya.emplace_back(bagian);
    if (koma == std::string_view::npos) return {};
    sisa.remove_prefix(koma + 1);
  }
}

Atur durasi(std::chrono::milliseconds PengaturanRelay::*f) {
  return [f](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
    auto d = uraiDurasi(v);
    if (!d) return gagal(d.error());
    a.*f = *d;
    return {};
  };
}

Atur ukuran(std::size_t PengaturanRelay::*f) {
  return [f](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
    auto d = uraiUkuran(v);
    if (!d) return gagal(d.error());
    a.*f = *d;
    return {};
  };
}

const std::vector<Opsi>& daftarOpsi() {
  // Built once. Its order is both the help order and the order in which environment variables are
  // applied.
  static const std::vector<Opsi> d = {
      {"tcp", "HOST:PORT", "plain TCP listener (port 0 picks a free port)",
       teks(&PengaturanRelay::tcp)},
      {"tls", "HOST:PORT", "direct TLS listener", teks(&PengaturanRelay::tls)},
      {"https", "HOST:PORT", "HTTPS listener with the upgrade on /relay-sambung",
       teks(&PengaturanRelay::https)},
      {"http", "HOST:PORT",
       "upgrade exchange without TLS, for a TLS proxy in front (\":PORT\" binds loopback)",
       teks(&PengaturanRelay::http)},
      {"trusted-proxy", "ADDR[/LEN],...",
       "proxy trusted for X-Real-IP on --http besides loopback (repeatable, or a list)",
       tambahProksi},
      {"proxy-protocol", "LISTENER,...",
       "listeners (tcp, tls, https) behind a TCP load balancer: links from trusted proxies "
       "start with a PROXY protocol header naming the client",
       [](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
         std::string_view sisa = v;
         for (;;) {
           auto koma = sisa.find(',');
           auto bagian = rapikan(sisa.substr(0, koma));
           // Names must match exactly; "TLS" is refused.
           if (bagian != "tcp" && bagian != "tls" && bagian != "https") {
             return gagal(susunTeks("%q bukan pendengar tcp, tls atau https", bagian));
           }
           a.kepalaProksi.emplace_back(bagian);
           if (koma == std::string_view::npos) return {};
           sisa.remove_prefix(koma + 1);
         }
       }},
      {"cert", "FILE", "PEM certificate chain, leaf first (for --tls and --https)",
       teks(&PengaturanRelay::sertifikat)},
      {"key", "FILE", "PEM private key of the certificate", teks(&PengaturanRelay::kunci)},
      {"data", "DIR", "folder where codes are kept across restarts (default: memory only)",
       teks(&PengaturanRelay::data)},
      {"redis", "URL",
       "share codes with other relays through Redis, redis://HOST:PORT (needs --node and "
       "--node-secret)",
       teks(&PengaturanRelay::redis)},
      {"node", "HOST:PORT",
       "where the other relays reach this one; it listens there for their links",
       teks(&PengaturanRelay::simpul)},
      {"node-secret", "FILE", "file with the secret shared by the relays' links",
       teks(&PengaturanRelay::rahasiaSimpul)},
      {"node-lease", "DURATION",
       "lease of this relay's codes in Redis; a dead relay loses them after it (default 6s)",
       durasi(&PengaturanRelay::sewaSimpul)},
      {"metrics", "HOST:PORT",
       "Prometheus metrics on http://HOST:PORT/metrics (default off; \":PORT\" binds loopback)",
       teks(&PengaturanRelay::metrik)},
      {"threads", "N", "I/O threads (default one per core)",
       [](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
         auto n = angka(v);
         // Between 1 and 256 threads.
         if (!n || *n < 1 || *n > 256)
           return gagal(susunTeks("%q bukan jumlah benang yang sah", v));
         a.benang = static_cast<unsigned>(*n);
         return {};
       }},
      {"ping", "DURATION", "ping period on every link (default 5s)",
       durasi(&PengaturanRelay::ping)},
      {"idle", "DURATION", "close links without a complete frame this long (default 20s)",
       durasi(&PengaturanRelay::diam)},
      {"handshake", "DURATION", "limit for the TLS handshake and upgrade (default 10s)",
       durasi(&PengaturanRelay::jabat)},
      {"stats", "DURATION", "statistics log period, 0 for none (default 1m)",
       durasi(&PengaturanRelay::statistik)},
      {"lookup-limit", "N", "failed code look-ups allowed per address and window (default 10)",
       [](PengaturanRelay& a, const std::string& v) -> Hasil<void> {
         auto n = angka(v);
         // Unlike jumlah, 0 is accepted here.
         if (!n || *n > 1'000'000) return gagal(susunTeks("%q bukan batas yang sah", v));
         a.batasCari = static_cast<int>(*n);
         return {};
       }},
      {"lookup-window", "DURATION", "window of the look-up limit (default 1m)",
       durasi(&PengaturanRelay::jendelaCari)},
      {"links-per-address", "N",
       "links one address (IPv6: one /64) may hold; more are closed at once (default 256)",
       jumlah(&PengaturanRelay::tautanPerAlamat)},
      {"ungreeted-per-address", "N",
       "links of one address that have not greeted yet; more are closed at once (default 32)",
       jumlah(&PengaturanRelay::belumSalamPerAlamat)},
      {"slow-timeout", "DURATION",
       "close a link whose send queue stays over its mark this long (default 10s)",
       durasi(&PengaturanRelay::tertinggal)},
      {"viewer-frame-max", "SIZE", "largest binary frame accepted from viewers (default 1MiB)",
       ukuran(&PengaturanRelay::bingkaiPenonton)},
      {"host-frame-max", "SIZE", "largest binary frame accepted from hosts (default 16MiB)",
       ukuran(&PengaturanRelay::bingkaiTuan)},
      {"greeting-max", "SIZE", "largest greeting, also after inflating (default 64KiB)",
       ukuran(&PengaturanRelay::salam)},
      {"json-max", "SIZE", "largest JSON frame, also after inflating (default 1MiB)",
       ukuran(&PengaturanRelay::json)},
      {"memory-max", "SIZE",
       "bytes held in frames and send queues of all links (default half the memory)",
       ukuran(&PengaturanRelay::anggaran)},
      {"queue-max", "SIZE", "bytes queued for one link before it is closed (default 40MiB)",
       ukuran(&PengaturanRelay::antrian)},
  };
  return d;
}

std::string namaEnv(const char* opsi) {
  std::string t = "KAVRA_RELAY_";
  // "links-per-address" becomes "KAVRA_RELAY_LINKS_PER_ADDRESS".
  for (const char* c = opsi; *c; ++c) t.push_back(*c == '-' ? '_' : char(std::toupper(*c)));
  return t;
}

const Opsi* cariOpsi(std::string_view nama) {
  for (const auto& o : daftarOpsi()) {
    if (nama == o.nama) return &o;
  }
  return nullptr;
}

}  // namespace

Hasil<std::chrono::milliseconds> uraiDurasi(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  auto n = angka(std::string_view(t).substr(0, i));
  // The cap keeps the product in range: 1e9 hours is 3.6e15 ms, well inside int64.
  if (!n || *n > 1'000'000'000) return gagal(susunTeks("durasi %q tidak sah", t));
  std::string satuan = t.substr(i);
  std::uint64_t kali = 0;
  if (satuan == "ms")
    kali = 1;
  else if (satuan.empty() || satuan == "s")
    kali = 1000;
  else if (satuan == "m")
    kali = 60'000;
  else if (satuan == "h")
    kali = 3'600'000;
  else
    return gagal(susunTeks("durasi %q tidak sah", t));
  return std::chrono::milliseconds(static_cast<std::int64_t>(*n * kali));
}

Hasil<std::size_t> uraiUkuran(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  auto n = angka(std::string_view(t).substr(0, i));
  if (!n) return gagal(susunTeks("ukuran %q tidak sah", t));
  std::string satuan = t.substr(i);
  int geser = -1;
  if (satuan.empty() || satuan == "B")
    geser = 0;
  else if (satuan == "K" || satuan == "KiB")
    geser = 10;
  else if (satuan == "M" || satuan == "MiB")
    geser = 20;
  else if (satuan == "G" || satuan == "GiB")
    geser = 30;
  // Sizes stop at 1 TiB, checked before shifting so the shift cannot overflow: "1024G" passes,
  // "1025G" fails.
  if (geser < 0 || *n > (std::uint64_t{1} << 40) >> geser) {
    return gagal(susunTeks("ukuran %q tidak sah", t));
  }
  return static_cast<std::size_t>(*n << geser);
}

Hasil<ArgumenRelay> uraiArgumen(std::span<const std::string> argumen,
                                const std::function<std::string(const char*)>& bacaEnv) {
  ArgumenRelay hasil;
  // The command line first, so an option given there replaces its variable as a whole (list
  // options add up only within one source).
  std::vector<std::pair<const Opsi*, std::string>> baris;
  for (std::size_t i = 0; i < argumen.size(); ++i) {
    std::string_view a = argumen[i];
    // Help and version only set flags; the rest of the line is still checked.
    if (a == "--help" || a == "-h") {
      hasil.bantuan = true;
      continue;
    }
    if (a == "--version") {
      hasil.versi = true;
      continue;
    }
    if (!a.starts_with("--")) return gagal(susunTeks("argumen %q tidak dikenal", a));
    a.remove_prefix(2);
    std::string nilai;
    // "--ping=5s" carries its value inline, and "--ping=" gives an empty text for the setter to
    // judge. Without '=', the next argument is the value.
    auto sama = a.find('=');
    if (sama != std::string_view::npos) {
      nilai = std::string(a.substr(sama + 1));
      a = a.substr(0, sama);
    }
    const Opsi* o = cariOpsi(a);
    if (!o) return gagal(susunTeks("opsi --%s tidak dikenal", a));
    if (sama == std::string_view::npos) {
      // The next argument is taken as the value even if it starts with "--".
      if (i + 1 >= argumen.size()) return gagal(susunTeks("opsi --%s perlu nilai %s", a, o->nilai));
      nilai = argumen[++i];
    }
    baris.emplace_back(o, std::move(nilai));
  }
  for (const auto& o : daftarOpsi()) {
    // An option given on the command line skips its variable entirely, so list options from both
    // sources never mix.
    if (std::any_of(baris.begin(), baris.end(), [&](const auto& b) { return b.first == &o; })) {
      continue;
    }
    std::string v = bacaEnv(namaEnv(o.nama).c_str());
    // An empty variable counts as unset.
    if (v.empty()) continue;
    if (auto ok = o.atur(hasil.atur, v); !ok) {
      return gagal(susunTeks("%s: %s", namaEnv(o.nama), ok.error().teks));
    }
  }
  // Applied after the environment, in command-line order. A repeated scalar option keeps its last
  // value, and a list option appends each one.
  for (const auto& [o, nilai] : baris) {
    if (auto ok = o->atur(hasil.atur, nilai); !ok) {
      return gagal(susunTeks("--%s: %s", o->nama, ok.error().teks));
    }
  }
  return hasil;
}

std::string teksBantuan() {
  std::string t =
      "Usage: kavra-relay [--tcp HOST:PORT] [--tls HOST:PORT] [--https HOST:PORT]\n"
      "                   [--cert FILE --key FILE] [options]\n\n"
      "The relay server of Vevize Kavra. At least one listener is needed; --tls and --https\n"
      "need --cert and --key. Every option can also be set by the environment variable shown\n"
      "beside it; the command line wins. Durations take ms, s, m or h (plain numbers are\n"
      "seconds); sizes take K, M or G (powers of 1024). SIGTERM or SIGINT stops it cleanly.\n\n";
  for (const auto& o : daftarOpsi()) {
    std::string kiri = susunTeks("  --%s %s", o.nama, o.nilai);
    // Pads the name column to 34 characters, or one space when the name is longer.
    t += kiri + std::string(kiri.size() < 34 ? 34 - kiri.size() : 1, ' ') + o.teks + "\n";
    // The variable name goes on its own line, under the description.
    t += std::string(34, ' ') + "[" + namaEnv(o.nama) + "]\n";
  }
  t += "  --help                          this text\n";
  t += "  --version                       the version\n";
  return t;
}

}  // namespace kavra
