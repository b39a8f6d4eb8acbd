/*
 * Turns the JSON text of one remote notice into a TeksRemote, and its raw display list into
 * MonitorRemote entries. Both use two helpers: ambilTeks for text keys and bulat, which narrows a
 * JSON integer to int. uraiTeksRemote fails on the first listed key with a wrong type.
 * uraiDaftarMonitor never fails and keeps whatever each entry lets it read.
 */
#include "penonton/teks_remote.h"

#include <limits>

namespace kavra {
namespace {

using Json = nlohmann::json;

// A text key: absent or null leaves `ke` empty; any other non-text value is an error.
bool ambilTeks(const Json& j, const char* kunci, std::string& ke) {
  auto it = j.find(kunci);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  ke = it->get<std::string>();
  return true;
}

// A whole number within int; floating-point values and values out of range do not fit.
std::optional<int> bulat(const Json& v) {
  // The unsigned case comes first, so the signed case below sees only values the library stored as
  // signed. For example, 2147483648 arrives unsigned and is over INT_MAX, while -2147483649 falls
  // below INT_MIN.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(n);
  }
  // Fractions such as 1.5, strings and every other non-integer end here.
  return std::nullopt;
}

}  // namespace

Hasil<TeksRemote> uraiTeksRemote(std::string_view teks) {
  // With exceptions off, malformed text comes back as a discarded value instead of throwing.
  Json j = Json::parse(teks, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return gagal("teks remote bukan objek JSON");
  TeksRemote t;
  const std::pair<const char*, std::string*> kunciTeks[] = {
      {"jenis", &t.jenis}, {"c", &t.c},       {"teks", &t.teks},
      {"isi", &t.isi},     {"nama", &t.nama}, {"pesan", &t.pesan}};
  // Reading stops at the first wrong-typed key, and the error message names that key.
  for (const auto& [kunci, ke] : kunciTeks) {
    if (!ambilTeks(j, kunci, *ke)) return gagal(std::string("teks remote: kunci ") + kunci);
  }
  // The list is moved out of the parsed document as it is, with no check here; uraiDaftarMonitor
  // judges it later.
  if (auto it = j.find("daftar"); it != j.end()) t.daftar = std::move(*it);
  if (auto it = j.find("pilih"); it != j.end() && !it->is_null()) {
    t.pilih = bulat(*it);
    if (!t.pilih) return gagal("teks remote: kunci pilih");
  }
  // Only an unsigned integer is taken. A negative number, a fraction or a string leaves ukuran
  // absent without making the parse fail.
  if (auto it = j.find("ukuran"); it != j.end() && it->is_number_unsigned()) {
    t.ukuran = it->get<std::uint64_t>();
  }
  return t;
}

std::vector<MonitorRemote> uraiDaftarMonitor(const Json& daftar) {
  std::vector<MonitorRemote> hasil;
  if (!daftar.is_array()) return hasil;
  for (const auto& e : daftar) {
    if (!e.is_object()) continue;
    MonitorRemote m;
    // A key that is missing or does not fit in an int leaves the field at the value a
    // default-built MonitorRemote has.
    const std::pair<const char*, int*> angka[] = {{"no", &m.No}, {"w", &m.W}, {"h", &m.H}};
    for (const auto& [kunci, ke] : angka) {
      auto it = e.find(kunci);
      if (it == e.end()) continue;
      if (auto n = bulat(*it)) *ke = *n;
    }
    // Only a real boolean sets Utama, so a value of 1 leaves it false.
    if (auto it = e.find("utama"); it != e.end() && it->is_boolean()) m.Utama = it->get<bool>();
    hasil.push_back(m);
  }
  return hasil;
}

}  // namespace kavra
