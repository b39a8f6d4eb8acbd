#pragma once
// The header a TCP load balancer puts before each client's bytes to name the client (the PROXY
// protocol, version 1 text or version 2 binary), read without any I/O.
#include <asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dasar/galat.h"

namespace kavra {

struct KepalaProksi {
  // The client; empty for the balancer's own links (health checks), which name nobody.
  std::optional<asio::ip::address> klien;
  std::size_t panjang = 0;  // bytes of the header
};

// The longest header read: a version 1 line, or a version 2 header with its extensions.
inline constexpr std::size_t kKepalaProksiMaks = 536;

// The header at the start of `b`. nullopt while `b` is still too short to tell; fails on bytes
// that are no such header.
Hasil<std::optional<KepalaProksi>> uraiKepalaProksi(std::span<const std::uint8_t> b);

}  // namespace kavra
