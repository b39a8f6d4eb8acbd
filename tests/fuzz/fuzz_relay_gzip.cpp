// Fuzzes the relay's frame decoding with gzip bodies: the input (after two control bytes) is a
// JSON text, optionally wrapped in a chosen depth of nesting, that is compressed into a kind-1
// frame and also sent plain as kind 0. Decoding must stay within the inflate cap, refuse nesting
// past the limit, and hand the greeting check nothing it cannot handle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protokol/bingkai.h"
#include "protokol/gzip.h"
#include "relay/bingkai_relay.h"
#include "relay/salam.h"
#include "relay/urai_json.h"

namespace {

using namespace kavra;

constexpr std::size_t kBatasJson = 64 << 10;

BingkaiMasuk bingkai(std::uint8_t jenis, std::vector<std::uint8_t> badan) {
  BingkaiMasuk b;
  b.prefix = susunPrefix(static_cast<std::uint32_t>(badan.size()), jenis);
  b.badan = std::make_shared<BadanRelay>(badan.begin(), badan.end());
  return b;
}

void periksa(const BingkaiMasuk& b, std::size_t dalam) {
  auto p = uraiBingkai(b, kBatasJson);
  if (!p) return;
  // Wrapped past the nesting limit: the record could not have been read.
  if (dalam >= kDalamJsonRelay) __builtin_trap();
  // Any result is fine; only a fault counts.
  abaikan(periksaSalam(*p));
  abaikan(denganId(b, *p, 42));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
  if (n < 2) return 0;
  // Depth of the wrapping: 0 to 63 levels, so both sides of the limit are reached.
  const std::size_t dalam = data[0] & 0x3f;
  const int tingkat = 1 + data[1] % 9;
  std::string json(reinterpret_cast<const char*>(data + 2), n - 2);
  if (dalam > 0) {
    json = R"({"jenis":"remote_input","a":)" + std::string(dalam, '[') + json +
           std::string(dalam, ']') + "}";
  }
  std::vector<std::uint8_t> teks(json.begin(), json.end());
  periksa(bingkai(kBingkaiGzip, kempesGzip(teks, tingkat)), dalam);
  periksa(bingkai(kBingkaiJson, teks), dalam);
  // The raw bytes as a gzip body: damaged streams must fail cleanly.
  periksa(bingkai(kBingkaiGzip, std::vector<std::uint8_t>(data + 2, data + n)), 0);
  return 0;
}
