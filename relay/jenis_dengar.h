#pragma once
// The three listener kinds of the relay.
namespace kavra {

enum class JenisDengar { Tcp, Tls, Https };

// "tcp", "tls" or "https".
const char* namaDengar(JenisDengar j);

}  // namespace kavra
