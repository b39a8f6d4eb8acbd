// Feeds arbitrary bytes to the relay upgrade's HTTP response reader, in read pieces whose size the
// first byte chooses. Whatever it accepts, the bytes behind the head must come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "jaringan/jawaban_http.h"

namespace {

class AliranPotong : public kavra::AliranBaca {
 public:
  AliranPotong(std::span<const std::uint8_t> isi, std::size_t potongan)
      : isi_(isi), potongan_(potongan) {}
  kavra::Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override {
    if (pos_ == isi_.size()) return kavra::gagal("EOF", kavra::JenisGalat::AkhirAliran);
    std::size_t n = std::min({buf.size(), potongan_, isi_.size() - pos_});
    std::memcpy(buf.data(), isi_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::size_t posisi() const { return pos_; }

 private:
  std::span<const std::uint8_t> isi_;
  std::size_t potongan_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t potongan = 1 + data[0] % 64;
  std::span<const std::uint8_t> isi(data + 1, size - 1);
  // Any result is fine; only a fault counts.
  kavra::abaikan(kavra::uraiJawabanHttp(
      std::string_view(reinterpret_cast<const char*>(isi.data()), isi.size())));
  AliranPotong aliran(isi, potongan);
  auto b = kavra::bacaJawabanHttp(aliran, 2048, potongan);
  if (!b) return 0;
  if (b->jawaban.kode < 0 || b->jawaban.kode > 999) std::abort();
  // `sisa` is exactly the bytes between the head's end and what the reader took from the stream.
  std::size_t akhir = aliran.posisi();
  if (b->sisa.size() > akhir) std::abort();
  if (!std::equal(b->sisa.begin(), b->sisa.end(), isi.begin() + (akhir - b->sisa.size()))) {
    std::abort();
  }
  return 0;
}
