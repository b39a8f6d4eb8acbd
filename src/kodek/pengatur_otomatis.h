#pragma once
// The automatic quality regulator: estimates the road's throughput from frame acknowledgements
// and moves between levels 1, 2 and 3.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace kavra {

using Waktu = std::chrono::steady_clock::time_point;
using Durasi = std::chrono::nanoseconds;

// One written, not yet acknowledged frame message.
struct CatatKirim {
  Waktu t;               // when it was written
  std::int64_t n = 0;    // size in bytes
  bool sendiri = false;  // nothing else was outstanding when it was written
};

// Timings of the regulator and its clock; tests install a clock they drive.
struct AturPengatur {
  Durasi jedaTurun = std::chrono::milliseconds(1500);  // before falling to a slower level
  Durasi jedaNaik = std::chrono::milliseconds(3000);   // before each step back up
  Durasi transferMin = std::chrono::milliseconds(5);   // shortest transfer time of a sample
  std::function<Waktu()> jam = [] { return std::chrono::steady_clock::now(); };
};

// Used only by the screen service's loop task; not thread-safe.
class PengaturOtomatis {
 public:
  explicit PengaturOtomatis(AturPengatur atur = {});

  // Records a frame message written at t with n bytes; sendiri when nothing was outstanding
  // (see tertunda()).
  void kirim(Waktu t, std::int64_t n, bool sendiri);
  // Takes the oldest record for an acknowledgement that arrived now; true when the level changed.
  bool ack();

  int tingkat() const { return tingkat_; }
  double laju() const { return laju_; }
  Durasi jedaDasar() const { return jedaDasar_; }
  Waktu ackTerakhir() const { return ackTerakhir_; }
  Waktu gantiTerakhir() const { return gantiTerakhir_; }
  std::size_t tertunda() const { return catatan_.size(); }
  Waktu sekarang() const { return atur_.jam(); }

  static constexpr double kLajuTingkat1 = 350.0 * 1024;  // bytes per second
  static constexpr double kLajuTingkat2 = 120.0 * 1024;

 private:
  AturPengatur atur_;
  int tingkat_ = 1;
  double laju_ = 0;
  Durasi jedaDasar_{0};
  Waktu ackTerakhir_{};
  Waktu gantiTerakhir_;
  std::deque<CatatKirim> catatan_;
};

// A regulator at level 1 with no estimate.
PengaturOtomatis pengaturBaru(AturPengatur atur = {});

}  // namespace kavra
