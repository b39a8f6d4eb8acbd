/*
 * Turns a refusal reason and a "siap" answer's code entry into the texts the host display shows.
 */
#include "tuan/teks_tuan.h"

#include <cmath>
#include <cstdint>

#include "dasar/teks.h"

namespace kavra {
std::string teksTolak(std::string_view alasan) {
  return potongKodeTitik(alasan, 90) + ". Mencoba lagi otomatis…";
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
