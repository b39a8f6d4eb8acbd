#pragma once
// The listener kinds of the relay. Http is the upgrade exchange without TLS, for a relay behind a
// reverse proxy that ends TLS.
namespace kavra {

enum class JenisDengar { Tcp, Tls, Https, Http };
inline constexpr int kJumlahDengar = 4;

// "tcp", "tls", "https" or "http".
const char* namaDengar(JenisDengar j);

}  // namespace kavra
