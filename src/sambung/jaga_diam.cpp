/*
 * Runs the silence watchdog. A loop waits p.detakJaga on a condition variable that the stop token
 * can interrupt, then closes the connection if the last-received timestamp is older than
 * p.diamMaks.
 */
#include "sambung/jaga_diam.h"

#include <condition_variable>
#include <mutex>

namespace kavra {

void jagaDiam(const std::shared_ptr<Koneksi>& mentah, const AngkaAtom& terakhirTerima,
              std::stop_token henti, const PengaturanSambung& p) {
  std::mutex mu;
  std::condition_variable_any cv;
  auto diamMaks = std::chrono::duration_cast<std::chrono::nanoseconds>(p.diamMaks).count();
  for (;;) {
    {
      std::unique_lock kunci(mu);
      // The predicate is never true, so the wait returns only on timeout or stop; a true result,
      // or a stop raised meanwhile, ends the loop without closing.
      if (cv.wait_for(kunci, henti, p.detakJaga, [] { return false; }) || henti.stop_requested()) {
        return;
      }
    }
    if (sekarangNano() - terakhirTerima.muat() > diamMaks) {
      mentah->tutup();
      return;
    }
  }
}

std::jthread mulaiJagaDiam(std::shared_ptr<Koneksi> mentah,
                           std::shared_ptr<const AngkaAtom> terakhirTerima,
                           const PengaturanSambung& p) {
  return std::jthread([mentah = std::move(mentah), t = std::move(terakhirTerima),
                       p](std::stop_token henti) { jagaDiam(mentah, *t, henti, p); });
}

}  // namespace kavra
