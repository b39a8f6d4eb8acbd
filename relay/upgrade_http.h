#pragma once
// The HTTP side of the HTTPS listener: checking the upgrade request and writing the answers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavra {

inline constexpr const char* kJalurUpgrade = "/relay-sambung";
inline constexpr const char* kProtokolUpgrade = "ruzirodivar-relay";
inline constexpr std::size_t kBatasKepalaHttp = 8192;

// Where the request head ends (one past the blank line), or npos while it is incomplete.
std::size_t akhirKepalaHttp(std::string_view data);

// The status to answer a complete request head with: 101 for "GET /relay-sambung" (any query)
// over HTTP/1.1 with the upgrade token in Upgrade and "upgrade" in Connection; otherwise 400
// (malformed), 405 (not GET), 404 (other path) or 426 (no upgrade asked).
int periksaUpgrade(std::string_view kepala);

// The value of header `nama` (case-insensitive) in a request head, trimmed; none when absent.
std::optional<std::string> nilaiKepala(std::string_view kepala, std::string_view nama);

// The whole response for `status`: the 101 with Connection and Upgrade headers, or an error
// page with "Connection: close".
std::string jawabanHttp(int status);

}  // namespace kavra
