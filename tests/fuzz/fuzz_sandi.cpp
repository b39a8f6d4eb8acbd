// Feeds arbitrary bytes to what an end of an encrypted session reads from the other end before
// it trusts it: a handshake message carried in a text, a first handshake message to a host, the
// identity payload and the promise, and a sealed message of each form. None may crash; nothing
// unsealed may pass as sealed.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "sandi/jabat_xx.h"
#include "sandi/saluran_sandi.h"

namespace {

const kavra::PasanganKunci& kunci() {
  static const kavra::PasanganKunci k = *kavra::buatPasanganKunci();
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> b(data, size);
  const std::string_view teks(reinterpret_cast<const char*>(data), size);
  (void)kavra::bacaJabat(teks, "t");
  (void)kavra::bacaJabat(teks, "jenis");
  (void)kavra::bacaMuatanIdentitas(b);
  (void)kavra::janjiDitepati(b, kunci().publik, b);

  auto tuan = kavra::JabatXX::penanggap(kunci(), kavra::kPrologSandi);
  if (tuan && tuan->baca(b)) (void)tuan->tulis();

  kavra::Kunci32 k{};
  kavra::SandiArah buka(k);
  kavra::Pesan json;
  json.Jenis = "remote_input";
  json.Teks = std::string(teks);
  if (kavra::bukaPesan(buka, json) && !json.Teks.empty()) {
    // Only a text in the sealed form with a tag made under this key can open.
    if (!std::string_view(reinterpret_cast<const char*>(data), size).starts_with("e2e:")) {
      std::abort();
    }
  }
  kavra::Pesan biner;
  biner.Jenis = "remote_layar";
  biner.Bin = kavra::Bita::salin(b);
  (void)kavra::bukaPesan(buka, biner);
  return 0;
}
