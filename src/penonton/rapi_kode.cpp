/*
 * Filters a typed code byte by byte, so multibyte digit forms never match.
 */
#include "penonton/rapi_kode.h"

namespace kavra {
std::string rapiKode(std::string_view teks) {
  std::string hasil;
  for (char c : teks) {
    if (c >= '0' && c <= '9') hasil.push_back(c);
  }
  return hasil;
}

}  // namespace kavra
