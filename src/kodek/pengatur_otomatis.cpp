/*
 * Estimates link throughput from acknowledged frame messages, matched to sends oldest first: kirim
 * queues a record, and each ack pops one, tracks the smallest round trip, smooths a
 * bytes-per-second rate and may move the level.
 */
#include "kodek/pengatur_otomatis.h"

#include <utility>

namespace kavra {

PengaturOtomatis::PengaturOtomatis(AturPengatur atur)
    : atur_(std::move(atur)), gantiTerakhir_(atur_.jam()) {}

PengaturOtomatis pengaturBaru(AturPengatur atur) { return PengaturOtomatis(std::move(atur)); }

void PengaturOtomatis::kirim(Waktu t, std::int64_t n, bool sendiri) {
  catatan_.push_back(CatatKirim{t, n, sendiri});
}

bool PengaturOtomatis::ack() {
  if (catatan_.empty()) return false;
  CatatKirim c = catatan_.front();
  catatan_.pop_front();
  Waktu kini = atur_.jam();
  Durasi r = kini - c.t;
  if (c.n < 4096 && c.sendiri && (jedaDasar_ == Durasi::zero() || r < jedaDasar_)) {
    jedaDasar_ = r;
  }
  // The transfer starts one base delay after sending, or at the previous ack if that is later,
  // since the link was busy until then.
  Waktu mulai = c.t + jedaDasar_;
  if (ackTerakhir_ > mulai) mulai = ackTerakhir_;
  ackTerakhir_ = kini;
  if (c.n < 8192) return false;

  Durasi d = kini - mulai;
  if (d < atur_.transferMin) d = atur_.transferMin;
  double sampel = static_cast<double>(c.n) / std::chrono::duration<double>(d).count();
  laju_ = laju_ == 0 ? sampel : 0.7 * laju_ + 0.3 * sampel;
  // For example, 65536 bytes over 100 ms is 640 KiB/s, which gives level 1.
  int sasaran = laju_ >= kLajuTingkat1 ? 1 : (laju_ >= kLajuTingkat2 ? 2 : 3);

  Durasi s = kini - gantiTerakhir_;
  // A slower level is taken at once, however far; a faster one is reached a single step per
  // jedaNaik.
  if (sasaran > tingkat_ && s > atur_.jedaTurun) {
    tingkat_ = sasaran;
  } else if (sasaran < tingkat_ && s > atur_.jedaNaik) {
    tingkat_ -= 1;
  } else {
    return false;
  }
  gantiTerakhir_ = kini;
  return true;
}

}  // namespace kavra
