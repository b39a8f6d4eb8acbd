#include "relay/teks_log.h"

#include "dasar/format.h"

namespace kavra {

std::string potongLog(std::string_view s, std::size_t maks) {
  if (s.size() <= maks) return std::string(s);
  std::size_t n = maks;
  // Back off continuation bytes so a multi-byte character is not split.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return susunTeks("%s...(+%d B)", s.substr(0, n), s.size() - n);
}

std::string amanLog(std::string_view s, std::size_t maks) {
  std::string q = kutip(potongLog(s, maks));
  return q.substr(1, q.size() - 2);
}

}  // namespace kavra
