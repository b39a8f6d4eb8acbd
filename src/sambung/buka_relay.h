#pragma once
// Dialing the relay: the address list and the three address forms (an HTTPS URL upgraded to the
// relay protocol, a direct TLS endpoint "host:port", and plain TCP "tcp://host:port").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jaringan/koneksi_tcp.h"
#include "sambung/pengaturan_sambung.h"
#include "sambung/url_relay.h"

namespace kavra {

// An opened relay connection; both handles belong to the caller.
struct RelayTerbuka {
  std::shared_ptr<Koneksi> pesan;      // frames are written and read here
  std::shared_ptr<KoneksiTcp> mentah;  // the raw TCP connection: its tutup() ends the link
};

// REMOTE_KAVRA_RELAY split at every "," (pieces untrimmed) when it is not blank; otherwise the
// two default endpoints: "https://HOST/relay-sambung" and "HOST:2100".
std::vector<std::string> daftarRelay();

// Opens one relay address within the limits of `p`. Errors: "alamat relay %q tidak valid", the
// dialer's own, "TLS: %v", "jawaban upgrade: %v", "upgrade ditolak: %s", and for a "tcp://"
// address to a host other than this machine (localhost, 127.0.0.0/8, ::1) "relay tanpa enkripsi
// %q ditolak: ..." before any dial, unless REMOTE_KAVRA_RELAY_POLOS is "1" (then a warning is
// logged). On every failure after the dial the raw connection is closed. Thread-safe; keeps no
// shared state.
Hasil<RelayTerbuka> bukaRelay(std::string_view alamat, const PengaturanSambung& p = {});

// The upgrade exchange on a dialled connection: TLS with `url`'s host name, the upgrade
// request, and the response, all within p.batasJabat (the deadline is cleared on every way out).
// Returns the message connection; the caller closes `mentah` on failure.
Hasil<std::shared_ptr<Koneksi>> sambungNumpang(const std::shared_ptr<KoneksiTcp>& mentah,
                                               const UrlRelay& url,
                                               const PengaturanSambung& p = {});

// The upgrade request for `url`, byte for byte.
std::string permintaanUpgrade(const UrlRelay& url);

}  // namespace kavra
