#include "protokol/base64.h"

#include <openssl/evp.h>

#include <limits>
#include <vector>

namespace kavra {
namespace {

bool hurufBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string keBase64(std::span<const std::uint8_t> b) {
  std::string t(4 * ((b.size() + 2) / 3), '\0');
  if (b.empty()) return t;
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(t.data()), b.data(),
                                static_cast<int>(b.size()));
  t.resize(static_cast<std::size_t>(n));
  return t;
}

Hasil<Bita> dariBase64Ketat(std::string_view t) {
  if (t.size() % 4 != 0) return gagal("illegal base64 data");
  std::size_t pad = 0;
  if (!t.empty() && t.back() == '=') pad = t[t.size() - 2] == '=' ? 2 : 1;
  for (std::size_t i = 0; i < t.size() - pad; ++i) {
    if (!hurufBase64(t[i])) return gagal("illegal base64 data");
  }
  if (t.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return gagal("base64 data too long");
  std::vector<std::uint8_t> b(t.size() / 4 * 3);
  if (t.empty()) return Bita(std::move(b));
  const int n = EVP_DecodeBlock(b.data(), reinterpret_cast<const unsigned char*>(t.data()),
                                static_cast<int>(t.size()));
  if (n < 0 || static_cast<std::size_t>(n) < pad) return gagal("illegal base64 data");
  b.resize(static_cast<std::size_t>(n) - pad);
  return Bita(std::move(b));
}

}  // namespace kavra
