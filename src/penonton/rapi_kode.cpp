#include "penonton/rapi_kode.h"

namespace kavra {
namespace {

// Length in bytes of the character starting at teks[i]: the whole sequence when it is valid
// UTF-8, else 1.
std::size_t panjangHuruf(std::string_view teks, std::size_t i) {
  const auto c = static_cast<unsigned char>(teks[i]);
  std::size_t n = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 1;
  if (n == 1 || i + n > teks.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(teks[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

std::string rapiKode(std::string_view teks) {
  std::string hasil;
  for (char c : teks) {
    if (c >= '0' && c <= '9') hasil.push_back(c);
  }
  return hasil;
}

std::size_t jumlahHuruf(std::string_view teks) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < teks.size(); i += panjangHuruf(teks, i)) ++n;
  return n;
}

std::string potongHuruf(std::string_view teks, std::size_t batas) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < batas && i < teks.size(); ++n) i += panjangHuruf(teks, i);
  if (i >= teks.size()) return std::string(teks);
  return std::string(teks.substr(0, i)) + "…";
}

}  // namespace kavra
