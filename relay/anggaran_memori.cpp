/*
 * Keeps a lock-free count of reserved bytes under the fixed limit batas_. Compare-and-swap loops
 * ensure concurrent reservations never pass batas_ together, and cermin_ follows each change.
 */
#include "relay/anggaran_memori.h"

#include <algorithm>

namespace kavra {

bool AnggaranMemori::pesan(std::size_t n) {
  std::size_t kini = terpakai_.load(std::memory_order_relaxed);
  do {
    // With batas 100 and 90 reserved, n 10 fits and n 11 fails. The min keeps the room at zero,
    // never wrapping.
    if (n > batas_ - std::min(kini, batas_)) return false;
  } while (!terpakai_.compare_exchange_weak(kini, kini + n, std::memory_order_relaxed));
  if (cermin_) *cermin_ += static_cast<std::int64_t>(n);
  return true;
}

void AnggaranMemori::lepas(std::size_t n) {
  if (n == 0) return;
  std::size_t kini = terpakai_.load(std::memory_order_relaxed);
  std::size_t kurang = 0;
  do {
    // Gives back at most what is reserved, so the count never wraps. The mirror drops by the same
    // amount.
    kurang = std::min(n, kini);
  } while (!terpakai_.compare_exchange_weak(kini, kini - kurang, std::memory_order_relaxed));
  if (cermin_) *cermin_ -= static_cast<std::int64_t>(kurang);
}

}  // namespace kavra
