/*
 * Folds the first eight hash bytes big-endian into a number and prints its last six decimal digits
 * as "ddd ddd".
 */
#include "sandi/kode_periksa.h"

#include <cstdio>

namespace kavra {

std::string kodePeriksa(const Kunci32& hash) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | hash[i];
  unsigned angka = static_cast<unsigned>(v % 1'000'000);
  char t[8];
  std::snprintf(t, sizeof t, "%03u %03u", angka / 1000, angka % 1000);
  return t;
}

}  // namespace kavra
