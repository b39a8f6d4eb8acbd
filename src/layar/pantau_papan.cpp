#include "layar/pantau_papan.h"

#include "platform/platform.h"

namespace kavra {

PantauPapan::PantauPapan(Penulis& w, const TeksAtom& tempelTerakhir, std::chrono::nanoseconds jeda,
                         std::chrono::steady_clock::time_point mulai)
    : w_(w),
      tempelTerakhir_(tempelTerakhir),
      jeda_(jeda),
      terakhir_(mulai),
      nomor_(kv_papan_nomor()) {}

void PantauPapan::langkah(std::chrono::steady_clock::time_point kini) {
  if (kini - terakhir_ <= jeda_) return;
  terakhir_ = kini;
  const std::int64_t nomor = kv_papan_nomor();
  if (nomor == nomor_) return;
  nomor_ = nomor;
  // The "papan" and "papan_file" notices are not sent yet; w_ and tempelTerakhir_ serve them.
  (void)w_;
  (void)tempelTerakhir_;
}

}  // namespace kavra
