/*
 * Two JSON readers built on nlohmann's SAX interface, so no DOM is ever built. uraiPesanRelay
 * fills a Pesan from the known top-level keys. teksObjek collects every top-level member whose
 * value is a string. SaxDatar tracks nesting depth, rejects a top level that is not an object and
 * any input nested past the limit, and forwards events at depth 1 and 2 to the derived class
 * through kunci, bukaDi and isi. jalankan runs the parse and turns any failure into a Hasil error,
 * preferring the first message recorded.
 */
#include "relay/urai_json.h"

#include <nlohmann/json.hpp>

#include "dasar/format.h"

namespace kavra {
namespace {

using Json = nlohmann::json;

// What one top-level key of a record holds.
enum class Bidang { Abai, Jenis, Toko, Kunci, Versi, Teks, Nama, Id, Fitur };

Bidang bidangDari(std::string_view k) {
  // No known name is longer than 5 characters, so longer keys skip the lowercase copy.
  if (k.size() > 5) return Bidang::Abai;
  std::string kecil(k);
  // ASCII-only lowercasing, so "JENIS" and "Jenis" both match; note that the key "pesan" fills the
  // Teks field.
  for (char& c : kecil) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  if (kecil == "jenis") return Bidang::Jenis;
  if (kecil == "toko") return Bidang::Toko;
  if (kecil == "kunci") return Bidang::Kunci;
  if (kecil == "versi") return Bidang::Versi;
  if (kecil == "pesan") return Bidang::Teks;
  if (kecil == "nama") return Bidang::Nama;
  if (kecil == "id") return Bidang::Id;
  if (kecil == "fitur") return Bidang::Fitur;
  return Bidang::Abai;
}

// The shared part of both readers: nesting, the top-level object and errors. `Turunan` receives
// the keys and the values directly inside the top-level object (dalam 1) and, for arrays it
// opened, the values inside them (dalam 2).
template <class Turunan>
class SaxDatar {
 public:
  explicit SaxDatar(std::size_t dalamMaks) : maks_(dalamMaks) {}

  bool null() { return nilai(nullptr); }
  bool boolean(bool v) { return nilai(v); }
  bool number_integer(Json::number_integer_t v) { return nilai(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return nilai(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return nilai(v); }
  bool string(std::string& v) { return nilai(v); }
  bool binary(Json::binary_t&) { return salah("json: binary value"); }
  // Only keys of the top-level object reach the derived class; keys of nested objects are dropped.
  bool key(std::string& k) {
    if (dalam_ == 1) turunan().kunci(k);
    return true;
  }
  bool start_object(std::size_t) { return buka(false); }
  bool start_array(std::size_t) { return buka(true); }
  bool end_object() { return tutup(); }
  bool end_array() { return tutup(); }
  // A position beyond the input's size is reported as truncated input rather than with the
  // parser's text.
  bool parse_error(std::size_t posisi, const std::string&, const nlohmann::detail::exception& e) {
    galat = posisi > ukuran ? "unexpected end of JSON input" : susunTeks("json: %s", e.what());
    return false;
  }

  std::string galat;
  std::size_t ukuran = 0;

 protected:
  // Keeps the first error, so later failures cannot overwrite the root cause; returning false
  // stops the parse.
  bool salah(std::string teks) {
    if (galat.empty()) galat = std::move(teks);
    return false;
  }
  std::size_t dalam() const { return dalam_; }

 private:
  Turunan& turunan() { return static_cast<Turunan&>(*this); }

  template <class T>
  bool nilai(const T& v) {
    // A scalar outside any object, such as the input "42", is rejected.
    if (dalam_ == 0) return salah("json: nilai teratas bukan objek");
    return turunan().isi(dalam_, v);
  }

  bool buka(bool larik) {
    if (dalam_ == 0 && larik) return salah("json: nilai teratas bukan objek");
    // The derived class is asked with the depth of the container's parent, so d == 1 means a
    // container that is the value of a top-level key.
    if (dalam_ > 0 && !turunan().bukaDi(dalam_, larik)) return false;
    // The top-level object is depth 1. With dalamMaks 2, "{\"a\":{\"b\":{}}}" fails when the third
    // object opens, because depth becomes 3.
    if (++dalam_ > maks_) return salah("json: terlalu dalam");
    return true;
  }

  bool tutup() {
    --dalam_;
    return true;
  }

  std::size_t maks_;
  std::size_t dalam_ = 0;
};

class SaxPesan : public SaxDatar<SaxPesan> {
 public:
  using SaxDatar::SaxDatar;
  Pesan p;

  void kunci(const std::string& k) {
    bidang_ = bidangDari(k);
    namaKunci_ = k;
  }

  // Containers: only "fitur" may hold an array, of texts.
  bool bukaDi(std::size_t d, bool larik) {
    // A new fitur array clears the earlier items, so when the key repeats only the last array
    // counts.
    if (d == 1 && bidang_ == Bidang::Fitur && larik) {
      p.Fitur.clear();
      return true;
    }
    // A known key holding an object or array is a type error; ignored keys may hold anything.
    if (d == 1 && bidang_ != Bidang::Abai) return salahJenis(larik ? "array" : "object");
    // Containers inside the fitur array are rejected.
    if (d == 2 && bidang_ == Bidang::Fitur) return salahJenis(larik ? "array" : "object");
    return true;
  }

  template <class T>
  bool isi(std::size_t d, const T& v) {
    if (d == 2) {
      // Items in arrays of ignored keys are skipped.
      if (bidang_ != Bidang::Fitur) return true;
      if constexpr (std::is_same_v<T, std::string>) {
        p.Fitur.push_back(v);
      } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        // A null item adds an empty string.
        p.Fitur.emplace_back();
      } else {
        return salahJenis(namaJenis<T>());
      }
      return true;
    }
    if (d != 1) return true;
    // A null top-level value leaves its field as it was.
    if constexpr (std::is_same_v<T, std::nullptr_t>) return true;
    switch (bidang_) {
      case Bidang::Abai:
        return true;
      case Bidang::Id:
        if constexpr (std::is_same_v<T, Json::number_unsigned_t>) {
          p.ID = v;
          return true;
        } else if constexpr (std::is_same_v<T, Json::number_integer_t>) {
          // Negative integers are rejected, and floats fall through to the error below, so only
          // whole numbers of zero or more set ID.
          if (v < 0) return salahJenis("number");
          p.ID = static_cast<std::uint64_t>(v);
          return true;
        }
        return salahJenis(namaJenis<T>());
      case Bidang::Fitur:
        // A scalar where fitur expects an array is a type error.
        return salahJenis(namaJenis<T>());
      default:
        if constexpr (std::is_same_v<T, std::string>) {
          teksUntuk(bidang_) = v;
          return true;
        }
        return salahJenis(namaJenis<T>());
    }
  }

 private:
  template <class T>
  static const char* namaJenis() {
    if constexpr (std::is_same_v<T, bool>) return "boolean";
    if constexpr (std::is_same_v<T, std::string>) return "string";
    return "number";
  }

  bool salahJenis(const char* jenis) {
    return salah(susunTeks("json: cannot unmarshal %s into Go struct field Pesan.%s", jenis,
                           namaKunci_.substr(0, 16)));
  }

  std::string& teksUntuk(Bidang b) {
    switch (b) {
      case Bidang::Jenis:
        return p.Jenis;
      case Bidang::Toko:
        return p.Toko;
      case Bidang::Kunci:
        return p.Kunci;
      case Bidang::Versi:
        return p.Versi;
      case Bidang::Nama:
        return p.Nama;
      default:
        // Only Bidang::Teks reaches this case, since the other callers' fields are handled above.
        return p.Teks;
    }
  }

  Bidang bidang_ = Bidang::Abai;
  std::string namaKunci_;
};

class SaxTeks : public SaxDatar<SaxTeks> {
 public:
  using SaxDatar::SaxDatar;
  std::unordered_map<std::string, std::string> hasil;

  void kunci(std::string& k) { kunci_ = std::move(k); }
  bool bukaDi(std::size_t d, bool) {
    // A container value removes the key, so only members whose last value is a string stay in the
    // map.
    if (d == 1) hasil.erase(kunci_);
    return true;
  }
  template <class T>
  bool isi(std::size_t d, const T& v) {
    if (d != 1) return true;
    if constexpr (std::is_same_v<T, std::string>) {
      hasil[kunci_] = v;
    } else {
      // A non-string scalar erases any earlier string under the same key.
      hasil.erase(kunci_);
    }
    return true;
  }

 private:
  std::string kunci_;
};

// Input that is empty or only white space is reported as "unexpected end of JSON input" before
// parsing.
bool kosong(std::string_view t) { return t.find_first_not_of(" \t\r\n") == std::string_view::npos; }

template <class Sax>
Hasil<void> jalankan(std::string_view json, Sax& sax, bool ketat) {
  if (kosong(json)) return gagal("unexpected end of JSON input");
  sax.ukuran = json.size();
  try {
    // The last argument is nlohmann's strict flag: teksObjek passes true and rejects trailing data
    // after the object, while uraiPesanRelay passes false and ignores it.
    if (!Json::sax_parse(json.begin(), json.end(), &sax, Json::input_format_t::json, ketat)) {
      return gagal(sax.galat.empty() ? std::string("json: tidak sah") : sax.galat);
    }
  } catch (const std::exception& e) {
    return gagal(susunTeks("json: %s", e.what()));
  }
  return {};
}

}  // namespace

Hasil<Pesan> uraiPesanRelay(std::string_view json, std::size_t dalamMaks) {
  SaxPesan sax(dalamMaks);
  if (auto r = jalankan(json, sax, false); !r) return gagal(r.error());
  return std::move(sax.p);
}

Hasil<std::unordered_map<std::string, std::string>> teksObjek(std::string_view json,
                                                              std::size_t dalamMaks) {
  SaxTeks sax(dalamMaks);
  if (auto r = jalankan(json, sax, true); !r) return gagal(r.error());
  return std::move(sax.hasil);
}

}  // namespace kavra
