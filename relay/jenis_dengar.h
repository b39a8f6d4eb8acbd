#pragma once
// The listener kinds of the relay. Http is the upgrade exchange without TLS, for a relay behind a
// reverse proxy that ends TLS. Simpul is the links between the relays of one group, both the ones
// this relay accepts and the ones it dials.
namespace kavra {

enum class JenisDengar { Tcp, Tls, Https, Http, Simpul };
inline constexpr int kJumlahDengar = 5;

// "tcp", "tls", "https", "http" or "node".
const char* namaDengar(JenisDengar j);

}  // namespace kavra
