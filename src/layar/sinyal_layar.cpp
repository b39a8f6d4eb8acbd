/*
 * Implements the loop's bounded wait. A negative duration becomes a zero-length poll, and the done
 * state is checked before and after waiting.
 */
#include "layar/sinyal_layar.h"

namespace kavra {

bool tungguTuan(Antrian<Tanda>& selesai, Antrian<Tanda>* bangun, std::chrono::nanoseconds lama) {
  if (lama < std::chrono::nanoseconds::zero()) lama = std::chrono::nanoseconds::zero();
  if (selesai.tertutup()) return true;
  if (bangun) {
    bangun->ambil(lama);
  } else {
    selesai.ambil(lama);
  }
  return selesai.tertutup();
}

}  // namespace kavra
