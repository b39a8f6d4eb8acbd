#pragma once
// Errors and results shared by every module: an operation returns Hasil<T>, which holds either a
// value or a Galat whose text travels unchanged to the user or the peer.
#include <string>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
#else
#include "dasar/expected_pengganti.h"
#endif

namespace kavra {

// What kind of failure a Galat is, for callers that must tell failures apart without comparing
// texts. Most errors are Umum; the text is what matters to the user.
enum class JenisGalat {
  Umum,
  WaktuHabis,   // a deadline passed
  Tertutup,     // the connection was shut down or closed
  AkhirAliran,  // end of stream (the peer closed its side)
  Tolak,        // the relay refused a greeting; the text is its reason
};

struct Galat {
  std::string teks;
  JenisGalat jenis = JenisGalat::Umum;

  Galat() = default;
  explicit Galat(std::string t, JenisGalat j = JenisGalat::Umum) : teks(std::move(t)), jenis(j) {}
  const std::string& pesan() const { return teks; }
};

#if defined(__cpp_lib_expected)
template <class T>
using DasarHasil = std::expected<T, Galat>;
using GalatTak = std::unexpected<Galat>;
#else
template <class T>
using DasarHasil = pengganti::expected<T, Galat>;
using GalatTak = pengganti::unexpected<Galat>;
#endif

// The result of an operation: a value or a Galat. The compiler rejects a call whose result is
// dropped; where dropping one is deliberate, the caller says so with abaikan().
template <class T>
class [[nodiscard]] Hasil : public DasarHasil<T> {
 public:
  using Dasar = DasarHasil<T>;
  using Dasar::Dasar;
};

// Drops a result on purpose. Each call carries a comment saying why the failure does not matter
// there.
template <class T>
constexpr void abaikan(const Hasil<T>&) {}

// The failure value for a Hasil<T> of any T.
inline GalatTak gagal(std::string teks, JenisGalat jenis = JenisGalat::Umum) {
  return GalatTak(Galat(std::move(teks), jenis));
}
inline GalatTak gagal(Galat g) { return GalatTak(std::move(g)); }

}  // namespace kavra
