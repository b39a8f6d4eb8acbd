#pragma once
// One entry of the host's display list as the screen service announces it in "layar_daftar",
// and its JSON form {"h", "no", "utama", "w"}. Header-only, for the host and the viewer.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dasar/galat.h"

namespace kavra {

struct MonitorRemote {
  std::int32_t No = 0;  // 0-based index in the host's display list
  std::int32_t W = 0;   // width in points
  std::int32_t H = 0;   // height in points
  bool Utama = false;   // this is the main display

  bool operator==(const MonitorRemote&) const = default;
};

// The entry as a JSON object (keys in ascending order when held in nlohmann::json).
inline nlohmann::json jsonMonitor(const MonitorRemote& m) {
  return {{"no", m.No}, {"w", m.W}, {"h", m.H}, {"utama", m.Utama}};
}

inline nlohmann::json jsonDaftarMonitor(const std::vector<MonitorRemote>& daftar) {
  nlohmann::json a = nlohmann::json::array();
  for (const auto& m : daftar) a.push_back(jsonMonitor(m));
  return a;
}

// Reads a "daftar" array. Missing keys read as zero or false; keys not listed are ignored.
// Fails with "daftar layar tidak sah" when the value is not an array of objects or a key has the
// wrong type or an integer outside 32 bits. Never throws.
inline Hasil<std::vector<MonitorRemote>> bacaDaftarMonitor(const nlohmann::json& a) {
  const auto tidakSah = [] { return gagal("daftar layar tidak sah"); };
  if (!a.is_array()) return tidakSah();
  std::vector<MonitorRemote> hasil;
  hasil.reserve(a.size());
  for (const auto& o : a) {
    if (!o.is_object()) return tidakSah();
    MonitorRemote m;
    std::int32_t* angka[] = {&m.No, &m.W, &m.H};
    const char* kunci[] = {"no", "w", "h"};
    for (int i = 0; i < 3; ++i) {
      auto it = o.find(kunci[i]);
      if (it == o.end()) continue;
      if (!it->is_number_integer()) return tidakSah();
      if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v > 2147483647u) return tidakSah();
        *angka[i] = static_cast<std::int32_t>(v);
      } else {
        auto v = it->get<std::int64_t>();
        if (v < -2147483648LL || v > 2147483647LL) return tidakSah();
        *angka[i] = static_cast<std::int32_t>(v);
      }
    }
    if (auto it = o.find("utama"); it != o.end()) {
      if (!it->is_boolean()) return tidakSah();
      m.Utama = it->get<bool>();
    }
    hasil.push_back(m);
  }
  return hasil;
}

}  // namespace kavra
