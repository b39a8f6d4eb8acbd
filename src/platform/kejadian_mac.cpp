/*
 * Decodes a viewer input event into a KejadianMac. It parses the whole text into a document first,
 * then walks the top-level keys through bacaKunci. That function sends each listed key to a reader
 * for its type. Every reader leaves the field as it is on null and returns false on a wrong type,
 * which fails the whole event.
 */
#include "platform/kejadian_mac.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace kavra {
namespace {

using Json = nlohmann::json;

bool bacaBulat(const Json& v, std::int64_t& keluar) {
  if (v.is_null()) return true;
  // Only values stored as signed take this path; non-negative integers go to the unsigned branch
  // below.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    keluar = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // For example, 9223372036854775808 is one past INT64_MAX and is refused rather than wrapped.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    keluar = static_cast<std::int64_t>(u);
    return true;
  }
  return false;
}

bool bacaTeks(const Json& v, std::string& keluar) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  keluar = v.get<std::string>();
  return true;
}

bool bacaBool(const Json& v, bool& keluar) {
  if (v.is_null()) return true;
  if (!v.is_boolean()) return false;
  keluar = v.get<bool>();
  return true;
}

bool bacaKunci(const std::string& kunci, const Json& v, KejadianMac& k) {
  if (kunci == "t") return bacaTeks(v, k.T);
  if (kunci == "x") return bacaBulat(v, k.X);
  if (kunci == "y") return bacaBulat(v, k.Y);
  if (kunci == "b") return bacaBulat(v, k.B);
  if (kunci == "d") return bacaBulat(v, k.D);
  if (kunci == "k") return bacaBulat(v, k.K);
  if (kunci == "u") return bacaBool(v, k.U);
  if (kunci == "id") return bacaBulat(v, k.ID);
  if (kunci == "teks") return bacaTeks(v, k.Teks);
  // Unknown keys are accepted and ignored.
  return true;
}

}  // namespace

Hasil<KejadianMac> bacaKejadianMac(std::string_view json) {
  const Json j = Json::parse(json.begin(), json.end(), nullptr, false);
  if (j.is_discarded()) return gagal("kejadian bukan JSON");
  KejadianMac k;
  // A bare null as the whole text gives an empty event rather than an error.
  if (j.is_null()) return k;
  if (!j.is_object()) return gagal("kejadian bukan objek JSON");
  for (const auto& [kunci, nilai] : j.items()) {
    if (!bacaKunci(kunci, nilai, k)) return gagal("kejadian: nilai \"" + kunci + "\" salah jenis");
  }
  return k;
}

}  // namespace kavra
