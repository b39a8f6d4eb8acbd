#include "dasar/acak.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kavra {

void acakIsi(std::span<std::uint8_t> keluar) {
  std::size_t i = 0;
  while (i < keluar.size()) {
    ssize_t n = ::getrandom(keluar.data() + i, keluar.size() - i, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // without a random source no identity or token can be made safely
    }
    i += static_cast<std::size_t>(n);
  }
}

std::string acakHeks(std::size_t n) {
  static const char* angka = "0123456789abcdef";
  std::vector<std::uint8_t> b(n);
  acakIsi(b);
  std::string t;
  t.reserve(2 * n);
  for (auto c : b) {
    t.push_back(angka[c >> 4]);
    t.push_back(angka[c & 15]);
  }
  return t;
}

}  // namespace kavra
