#include "tuan/teks_tuan.h"

#include <cmath>
#include <cstdint>

namespace kavra {
namespace {

// Length in bytes of the valid UTF-8 sequence at the start of `s`, or 1 when it is not one.
std::size_t panjangUrutan(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  auto lanjutan = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return lanjutan(1) ? 2 : 1;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!lanjutan(1) || !lanjutan(2)) return 1;
    if (c == 0xE0 && b(1) < 0xA0) return 1;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 1;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!lanjutan(1) || !lanjutan(2) || !lanjutan(3)) return 1;
    if (c == 0xF0 && b(1) < 0x90) return 1;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 1;  // above U+10FFFF
    return 4;
  }
  return 1;
}

}  // namespace

std::size_t jumlahKodeTitik(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(panjangUrutan(s));
    ++n;
  }
  return n;
}

std::string potongTeks(std::string_view s, std::size_t n) {
  std::string_view sisa = s;
  std::size_t panjang = 0;
  for (std::size_t i = 0; i < n && !sisa.empty(); ++i) {
    std::size_t k = panjangUrutan(sisa);
    sisa.remove_prefix(k);
    panjang += k;
  }
  if (sisa.empty()) return std::string(s);
  return std::string(s.substr(0, panjang)) + "…";
}

std::string teksTolak(std::string_view alasan) {
  return potongTeks(alasan, 90) + ". Mencoba lagi otomatis…";
}

std::string teksKode(const nlohmann::json& jawab) {
  if (!jawab.is_object()) return "";
  auto it = jawab.find("kode");
  if (it == jawab.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  if (it->is_number_float()) {
    double d = it->get<double>();
    // Whole numbers print without a fraction, as the shortest decimal form does.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
      return std::to_string(static_cast<std::int64_t>(d));
    }
    return it->dump();
  }
  return "";
}

}  // namespace kavra
