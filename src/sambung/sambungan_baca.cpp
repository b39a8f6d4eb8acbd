/*
 * Hands out the buffered leftover bytes before any read reaches the wrapped connection; one read
 * never mixes the two, so short counts are normal.
 */
#include "sambung/sambungan_baca.h"

#include <algorithm>
#include <cstring>

namespace kavra {

Hasil<std::size_t> SambunganBaca::baca(std::span<std::uint8_t> buf) {
  if (posisi_ < sisa_.size() && !buf.empty()) {
    std::size_t n = std::min(buf.size(), sisa_.size() - posisi_);
    std::memcpy(buf.data(), sisa_.data() + posisi_, n);
    posisi_ += n;
    if (posisi_ == sisa_.size()) {
      sisa_ = {};
      posisi_ = 0;
    }
    return n;
  }
  return k_->baca(buf);
}

}  // namespace kavra
