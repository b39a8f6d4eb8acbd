/*
 * Turns the viewer's JSON command text into a PerintahFileTuan. uraiPerintahFile parses without
 * exceptions and rejects anything but an object, then isiRekaman visits each key once, checks the
 * type of the known ones and stores them. Unknown keys and null values are passed over, so those
 * fields keep their defaults. Integer keys go through bilangan, which takes unsigned, signed and
 * whole-valued floating JSON numbers inside the signed 64-bit range. Any exception thrown while
 * values are read becomes a failure text.
 */
#include "berkas/perintah_file_tuan.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace kavra {
namespace {

using Json = nlohmann::json;

// A JSON number that is a whole signed 64-bit value.
Hasil<std::int64_t> bilangan(const Json& v, const char* kunci) {
  // Unsigned is tested first because the library also reports a non-negative integer as an
  // integer. For example, 18446744073709551615 is above the int64 maximum, so it is refused here
  // instead of wrapping to -1.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return gagal(std::string(kunci) + ": number out of range");
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    // JSON writers may send 3.0 for 3; only whole values in range are taken.
    const double d = v.get<double>();
    // Casting to int64 and back rejects fractions: 1.5 becomes 1, which differs. The ±9.2e18
    // bounds keep the cast inside the int64 range, because casting a double outside that range is
    // undefined.
    if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d > -9.2e18 && d < 9.2e18)
      return static_cast<std::int64_t>(d);
  }
  return gagal(std::string(kunci) + ": not an integer");
}

Hasil<void> isiRekaman(const Json& j, PerintahFileTuan& p) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    // Null counts as absent, so {"id":null} leaves ID at 0.
    if (v.is_null()) continue;
    if (k == "t" || k == "nama" || k == "path") {
      if (!v.is_string()) return gagal(k + ": not a string");
      (k == "t" ? p.T : k == "nama" ? p.Nama : p.Path) = v.get<std::string>();
    } else if (k == "id" || k == "ukuran") {
      auto n = bilangan(v, k.c_str());
      if (!n) return gagal(n.error());
      (k == "id" ? p.ID : p.Ukuran) = *n;
    } else if (k == "tempel" || k == "folder") {
      if (!v.is_boolean()) return gagal(k + ": not a boolean");
      (k == "tempel" ? p.Tempel : p.Folder) = v.get<bool>();
    } else if (k == "isi") {
      if (!v.is_string()) return gagal("isi: not a string");
      auto b = dariBase64Ketat(v.get_ref<const std::string&>());
      if (!b) return gagal(b.error());
      p.Data = std::move(*b);
    } else if (k == "ids") {
      if (!v.is_array()) return gagal("ids: not a list");
      // The reservation is capped at 4096 so a huge list cannot reserve a large block up front;
      // longer lists still grow as entries are pushed.
      p.IDs.reserve(std::min<std::size_t>(v.size(), 4096));
      for (const auto& e : v) {
        auto n = bilangan(e, "ids");
        if (!n) return gagal(n.error());
        p.IDs.push_back(*n);
      }
    }
  }
  return {};
}

}  // namespace

Hasil<PerintahFileTuan> uraiPerintahFile(std::string_view teks) {
  Json j = Json::parse(teks, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return gagal("not a JSON object");
  PerintahFileTuan p;
  // Parsing already runs without exceptions; this try covers the get calls and the Base64 decoding
  // inside isiRekaman.
  try {
    if (auto r = isiRekaman(j, p); !r) return gagal(r.error());
  } catch (const std::exception& e) {
    return gagal(e.what());
  }
  return p;
}

bool jenisPerintahFile(std::string_view t) {
  // "file_" alone passes at five characters, while "folder_cek" must match exactly.
  return (t.size() > 4 && t.starts_with("file_")) || t == "folder_cek";
}

}  // namespace kavra
