#pragma once
// TLS between the relays of one group: TLS 1.3 with a key both ends derive from the group's
// shared secret, so each end knows the other holds the secret (a wrong one fails the handshake)
// and no certificate is needed.
#include <array>
#include <asio/ssl/context.hpp>
#include <cstdint>
#include <string>

#include "dasar/galat.h"

namespace kavra {

using KunciSimpul = std::array<std::uint8_t, 32>;

// The key of the node links from the secret in `berkas`: at least 16 bytes once surrounding white
// space is cut. Fails naming the file, never its content.
Hasil<KunciSimpul> bacaRahasiaSimpul(const std::string& berkas);

// Sets `ctx` up for node links on the accepting (`server`) or the dialling end; `kunci` must
// outlive `ctx`.
Hasil<void> pasangTlsSimpul(asio::ssl::context& ctx, const KunciSimpul& kunci, bool server);

}  // namespace kavra
