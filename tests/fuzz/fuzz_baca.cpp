// Feeds arbitrary bytes to the frame reader, in pieces of varying size, until it reports an
// error. The reader must never crash, read out of bounds or allocate beyond what arrived.
#include <cstdint>
#include <cstring>
#include <memory>

#include "protokol/pembaca.h"
#include "protokol/pesan.h"

namespace {

class AliranMemori : public kavra::AliranBaca {
 public:
  AliranMemori(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  kavra::Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override {
    if (i_ >= n_) return kavra::gagal("EOF", kavra::JenisGalat::AkhirAliran);
    // Vary the piece size with the data so short reads are exercised too.
    std::size_t k = std::min({buf.size(), n_ - i_, std::size_t{1} + d_[i_] % 97});
    std::memcpy(buf.data(), d_ + i_, k);
    i_ += k;
    return k;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_, i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kavra::Pembaca r(std::make_shared<AliranMemori>(data, size), 64);
  for (int i = 0; i < 64; ++i) {
    auto p = r.Baca();
    if (!p) {
      if (p.error().teks == "EOF" || p.error().teks == "bingkai terlalu besar") break;
      continue;
    }
    // What was read must encode again.
    (void)kavra::kodeJson(*p);
  }
  return 0;
}
