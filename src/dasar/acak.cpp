#include "dasar/acak.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dasar/teks.h"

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
  std::vector<std::uint8_t> b(n);
  acakIsi(b);
  return heksa(b);
}

}  // namespace kavra
