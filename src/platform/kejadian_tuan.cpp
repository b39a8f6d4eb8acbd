/*
 * Decodes viewer events in one streaming pass: nlohmann::json::sax_parse drives SaxKejadian, which
 * checks each top-level value and writes it straight into a KejadianTuan. SaxKejadian tracks the
 * nesting depth and the last top-level key, and those two decide whether a value is stored,
 * checked or skipped. baca refuses text over the length limit before any parsing and turns the
 * handler's error, if any, into the failure.
 */
#include "platform/kejadian_tuan.h"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace kavra {
namespace {

using Json = nlohmann::json;

// Reads the top-level keys of one event without building a document: each value is checked
// and stored as it is parsed, values of unknown keys are skipped, and nesting past
// kDalamKejadianMaks stops the parse at once. With `hanyaKepala` only "t" and "id" are read.
class SaxKejadian {
 public:
  explicit SaxKejadian(bool hanyaKepala) : hanyaKepala_(hanyaKepala) {}

  // nilai takes its value by reference, so null is passed as a named nullptr_t.
  bool null() {
    std::nullptr_t n = nullptr;
    return nilai(n);
  }
  bool boolean(bool v) { return nilai(v); }
  bool number_integer(Json::number_integer_t v) { return nilai(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return nilai(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return nilai(v); }
  bool string(std::string& v) { return nilai(v); }
  // Binary values only come from binary formats, never from JSON text, so they are refused as not
  // JSON.
  bool binary(Json::binary_t&) { return salah("kejadian bukan JSON"); }
  bool key(std::string& kunci) {
    // Only keys at depth 1 are kept. Keys inside nested values never replace kunci_, so the
    // top-level key still judges the container that holds them.
    if (dalam_ == 1) kunci_ = std::move(kunci);
    return true;
  }
  bool start_object(std::size_t) { return buka(false); }
  bool start_array(std::size_t) { return buka(true); }
  // Closing brings the depth back down, so the next top-level key is again seen at depth 1.
  bool end_object() { return --dalam_, true; }
  bool end_array() { return --dalam_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return salah("kejadian bukan JSON");
  }

  KejadianTuan k;
  std::string galat;

 private:
  // Only the first message is kept; returning false also stops the parse.
  bool salah(std::string teks) {
    if (galat.empty()) galat = std::move(teks);
    return false;
  }
  bool salahJenis() { return salah("kejadian: nilai \"" + kunci_ + "\" salah jenis"); }

  bool buka(bool larik) {
    // A top-level array is refused; a top-level object raises the depth to 1.
    if (dalam_ == 0 && larik) return salah("kejadian bukan objek JSON");
    // An object or array as the value of a recorded key is a wrong type. Under any other key it is
    // opened and then skipped.
    if (dalam_ == 1 && tercatat()) return salahJenis();
    // With a limit of 8, the ninth nested opening stops the parse.
    if (++dalam_ > kDalamKejadianMaks) return salah("kejadian bersarang terlalu dalam");
    return true;
  }

  // True for a key whose value the record takes.
  bool tercatat() const {
    if (kunci_ == "t" || kunci_ == "id") return true;
    // In head-only mode every other key counts as unknown, so a wrong-typed "x" or "teks" passes
    // unchecked there.
    if (hanyaKepala_) return false;
    return kunci_ == "x" || kunci_ == "y" || kunci_ == "b" || kunci_ == "d" || kunci_ == "k" ||
           kunci_ == "u" || kunci_ == "teks";
  }

  std::int64_t* bulat() {
    if (kunci_ == "id") return &k.ID;
    if (hanyaKepala_) return nullptr;
    if (kunci_ == "x") return &k.X;
    if (kunci_ == "y") return &k.Y;
    if (kunci_ == "b") return &k.B;
    if (kunci_ == "d") return &k.D;
    if (kunci_ == "k") return &k.K;
    return nullptr;
  }

  std::string* teks() {
    if (kunci_ == "t") return &k.T;
    if (!hanyaKepala_ && kunci_ == "teks") return &k.Teks;
    return nullptr;
  }

  template <class T>
  bool nilai(T& v) {
    if (dalam_ == 0) {
      // Any scalar other than null as the whole text is not an object.
      if constexpr (std::is_same_v<T, std::nullptr_t>) return true;  // null: an empty event
      return salah("kejadian bukan objek JSON");
    }
    // Values nested below depth 1 or under keys the record does not take are skipped without a
    // check.
    if (dalam_ != 1 || !tercatat()) return true;
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
      // Null on a recorded key leaves the field at its default.
      return true;
    } else if constexpr (std::is_same_v<T, Json::number_integer_t>) {
      if (auto* p = bulat()) return *p = v, true;
    } else if constexpr (std::is_same_v<T, Json::number_unsigned_t>) {
      auto* p = bulat();
      // An unsigned value above INT64_MAX fails as a wrong type instead of wrapping.
      if (p && v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        *p = static_cast<std::int64_t>(v);
        return true;
      }
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (auto* p = teks()) return *p = std::move(v), true;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!hanyaKepala_ && kunci_ == "u") return k.U = v, true;
    }
    // Reached when the value's type does not suit the key, for example a fraction for "x", a
    // number for "t" or a string for "id".
    return salahJenis();
  }

  bool hanyaKepala_;
  std::size_t dalam_ = 0;
  std::string kunci_;
};

Hasil<KejadianTuan> baca(std::string_view json, bool hanyaKepala) {
  // The length is checked first, so an oversized text costs no parsing at all.
  if (json.size() > kPanjangKejadianMaks) return gagal("kejadian melewati batas panjang");
  SaxKejadian sax(hanyaKepala);
  try {
    if (!Json::sax_parse(json.begin(), json.end(), &sax)) {
      // sax_parse returns false whenever the handler stops it; the fallback message covers a stop
      // with no message recorded.
      return gagal(sax.galat.empty() ? std::string("kejadian bukan JSON") : sax.galat);
    }
  } catch (const std::exception&) {
    return gagal("kejadian bukan JSON");
  }
  return std::move(sax.k);
}

}  // namespace

Hasil<KejadianTuan> bacaKejadianTuan(std::string_view json) { return baca(json, false); }

// Routing needs only "t" and "id"; the handler reading the other fields judges them itself.
Hasil<KejadianTuan> bacaKepalaKejadian(std::string_view json) { return baca(json, true); }

}  // namespace kavra
