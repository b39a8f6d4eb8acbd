/*
 * Converts Pesan to and from JSON with nlohmann::json: kodeJson writes the set fields in a fixed
 * key order, and uraiJson parses only the first value, requires an object and passes each key to
 * isiKunci. Incoming keys match regardless of ASCII case, null values leave a field untouched, and
 * type mismatches get the error wording built by salahJenis.
 */
#include "protokol/pesan.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <spanstream>

#include "dasar/format.h"
#include "protokol/base64.h"

namespace kavra {
namespace {

Hasil<Bita> dariBase64(const std::string& t) {
  if (t.size() % 4 != 0) return gagal("illegal base64 data");
  // Four base64 characters give three bytes, so 8 characters get a 6-byte buffer.
  std::vector<std::uint8_t> b(t.size() / 4 * 3);
  int n = EVP_DecodeBlock(b.data(), reinterpret_cast<const unsigned char*>(t.data()),
                          static_cast<int>(t.size()));
  if (n < 0) return gagal("illegal base64 data");
  std::size_t pad = 0;
  // EVP_DecodeBlock counts padding as decoded bytes, so "YQ==" yields 3 and the two '=' cut it to
  // 1.
  if (!t.empty() && t.back() == '=') pad = t.size() >= 2 && t[t.size() - 2] == '=' ? 2 : 1;
  b.resize(static_cast<std::size_t>(n) - pad);
  return Bita(std::move(b));
}

bool samaTanpaKapital(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only the incoming key is lowercased; the other side is always a lowercase literal, so
    // "JENIS" matches "jenis".
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

Galat salahJenis(const nlohmann::json& v, const char* kunci, const char* jenisTujuan) {
  return Galat(susunTeks("json: cannot unmarshal %s into Go struct field Pesan.%s of type %s",
                         v.type_name(), kunci, jenisTujuan));
}

Hasil<void> isiTeks(const nlohmann::json& v, const char* kunci, std::string& ke) {
  if (v.is_null()) return {};
  if (!v.is_string()) return gagal(salahJenis(v, kunci, "string"));
  ke = v.get<std::string>();
  return {};
}

// Sets one field of `p` from the JSON key `k`; unknown keys are ignored.
Hasil<void> isiKunci(Pesan& p, std::string_view k, const nlohmann::json& v) {
  if (samaTanpaKapital(k, "jenis")) return isiTeks(v, "jenis", p.Jenis);
  if (samaTanpaKapital(k, "toko")) return isiTeks(v, "toko", p.Toko);
  if (samaTanpaKapital(k, "kunci")) return isiTeks(v, "kunci", p.Kunci);
  if (samaTanpaKapital(k, "versi")) return isiTeks(v, "versi", p.Versi);
  if (samaTanpaKapital(k, "pesan")) return isiTeks(v, "pesan", p.Teks);
  if (samaTanpaKapital(k, "nama")) return isiTeks(v, "nama", p.Nama);
  if (samaTanpaKapital(k, "id")) {
    if (v.is_null()) return {};
    // Unsigned numbers and non-negative signed ones pass; a negative number or a float is a type
    // error.
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
      return gagal(salahJenis(v, "id", "uint64"));
    }
    p.ID = v.get<std::uint64_t>();
    return {};
  }
  if (samaTanpaKapital(k, "fitur")) {
    if (v.is_null()) return {};
    if (!v.is_array()) return gagal(salahJenis(v, "fitur", "[]string"));
    // Keys differing only in case arrive separately, so the one iterated last replaces the list
    // rather than adding to it.
    p.Fitur.clear();
    for (const auto& e : v) {
      std::string s;
      if (auto r = isiTeks(e, "fitur", s); !r) return r;
      p.Fitur.push_back(std::move(s));
    }
    return {};
  }
  if (samaTanpaKapital(k, "bin")) {
    if (v.is_null()) return {};
    if (!v.is_string()) return gagal(salahJenis(v, "bin", "[]uint8"));
    auto b = dariBase64(v.get<std::string>());
    if (!b) return gagal(b.error());
    p.Bin = std::move(*b);
  }
  return {};
}

}  // namespace

std::string kodeJson(const Pesan& p) {
  nlohmann::ordered_json j;
  j["jenis"] = p.Jenis;
  if (p.ID != 0) j["id"] = p.ID;
  if (!p.Toko.empty()) j["toko"] = p.Toko;
  if (!p.Kunci.empty()) j["kunci"] = p.Kunci;
  if (!p.Versi.empty()) j["versi"] = p.Versi;
  if (!p.Teks.empty()) j["pesan"] = p.Teks;
  if (!p.Fitur.empty()) j["fitur"] = p.Fitur;
  if (!p.Nama.empty()) j["nama"] = p.Nama;
  if (!p.Bin.empty()) j["bin"] = keBase64(p.Bin.span());
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Hasil<Pesan> uraiJson(std::string_view teks) {
  // Whitespace-only text fails as truncated input before the parser runs.
  bool kosong = teks.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (kosong) return gagal("unexpected end of JSON input");
  nlohmann::json j;
  try {
    std::ispanstream masuk(std::span<const char>(teks.data(), teks.size()));
    masuk >> j;  // reads the first JSON value only
  } catch (const nlohmann::json::parse_error& e) {
    // An error offset at or past the end means the text stopped mid-value; other parse errors keep
    // the library message.
    if (e.byte >= teks.size()) return gagal("unexpected end of JSON input");
    return gagal(susunTeks("json: %s", e.what()));
  } catch (const std::exception& e) {
    return gagal(susunTeks("json: %s", e.what()));
  }
  if (!j.is_object()) {
    return gagal(
        susunTeks("json: cannot unmarshal %s into Go value of type protokol.Pesan", j.type_name()));
  }
  Pesan p;
  // The first bad value ends decoding; fields already set are dropped along with `p`.
  for (const auto& [k, v] : j.items()) {
    if (auto r = isiKunci(p, k, v); !r) return gagal(r.error());
  }
  return p;
}

}  // namespace kavra
