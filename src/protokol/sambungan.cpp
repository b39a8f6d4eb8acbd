/*
 * Forwards every call to the wrapped connection and sets a fresh deadline of now plus Batas before
 * each read and before each write piece; every piece but the last is written with lanjut set.
 */
#include "protokol/sambungan.h"

#include <algorithm>

namespace kavra {

Hasil<std::size_t> Sambungan::baca(std::span<std::uint8_t> buf) {
  k_->aturBatasBaca(Jam::now() + Batas);
  return k_->baca(buf);
}

Hasil<void> Sambungan::tulis(std::span<const std::uint8_t> data, bool lanjut) {
  while (!data.empty()) {
    std::size_t n = std::min(data.size(), kPotongan);
    k_->aturBatasTulis(Jam::now() + Batas);
    if (auto r = k_->tulis(data.first(n), lanjut || n < data.size()); !r) return r;
    data = data.subspan(n);
  }
  return {};
}

}  // namespace kavra
