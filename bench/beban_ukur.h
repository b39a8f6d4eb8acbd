#pragma once
// Measuring tools of the desktop workload benchmark: a private Xvfb, the host agent in a child
// process (so its CPU time is its own), and the latency probe that follows X damage to the
// viewer's canvas.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "bantu/xvfb_uji.h"
#include "kodek/kanvas.h"
#include "sambung/sambung_tamu.h"
#include "sandi/jabat_penonton.h"
#include "sandi/sandi_arah.h"

namespace kavra::beban {

using Jam = std::chrono::steady_clock;

// A child process running `argv` with its stdout on a pipe; killed by the destructor.
class Anak {
 public:
  explicit Anak(const std::vector<std::string>& argv);
  ~Anak();
  Anak(const Anak&) = delete;
  Anak& operator=(const Anak&) = delete;
  // One line of the child's stdout (without the newline); empty on end or time-out.
  std::string bacaBaris(std::chrono::milliseconds batas);
  // User plus system CPU seconds the child has used so far.
  double cpuDetik() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int keluar_ = -1;
};

// CPU seconds (user plus system) from a /proc stat file, of a process or one of its threads;
// `nama` gets the name it shows. 0 when it cannot be read.
double cpuStatDetik(const std::string& berkas, std::string* nama = nullptr);

// The viewer: reads frames, paints them on its canvas, acknowledges and counts; `periksa` runs
// after each painted frame (the latency probe). With `tambahan` it agrees to the host's offer of
// copy and compact palette boxes. With `sandi` it offers the end-to-end handshake as soon as it
// is linked and, once the host answers, opens every session message and seals what it sends.
class PenontonBeban {
 public:
  enum Sandi : int { Menunggu, Terenkripsi, Polos, Gagal };

  // `video`: with `tambahan`, also agree to video boxes.
  PenontonBeban(SambunganRelay link, std::function<void(Kanvas&)> periksa, bool tambahan,
                bool tawarSandi, bool video = true);
  ~PenontonBeban();
  PenontonBeban(const PenontonBeban&) = delete;
  PenontonBeban& operator=(const PenontonBeban&) = delete;
  Kanvas kanvas;
  // Frame payload bytes as they travel (sealed: with the tag) and as painted.
  std::atomic<std::int64_t> bita{0}, bitaIsi{0}, bingkai{0};
  // Video boxes received, keyframes among them and their payload bytes.
  std::atomic<std::int64_t> kotakVideo{0}, kunciVideo{0}, bitaKunci{0};
  // How the session runs; kodePeriksa and galat are set before it leaves Menunggu.
  std::atomic<int> sandi{Menunggu};
  std::string kodePeriksa, galat;

 private:
  void jalan();
  void tawarJabat();
  // False when `p` ends the session (galat set); `diambil` when it was the handshake answer.
  bool saring(Pesan& p, bool& diambil);
  void akhiri(Sandi s, std::string alasan);
  void hitungVideo(std::span<const std::uint8_t> pesan);
  SambunganRelay link_;
  std::function<void(Kanvas&)> periksa_;
  bool tambahan_;
  bool video_;
  std::optional<JabatPenonton> jabat_;
  std::optional<SandiArah> terima_;
  std::shared_ptr<Penulis> ke_;  // session messages: the sealing writer, or the link
  std::jthread benang_;
};

// Connects the benchmark's viewer to the host's `kode` through the relay of the environment and
// waits up to 30 s for its first picture; null, with the reason on standard error, when either
// fails.
std::unique_ptr<PenontonBeban> sambungBeban(const std::string& kode,
                                            std::function<void(Kanvas&)> periksa, bool tambahan,
                                            bool sandi, bool video = true);

// Runs a command line through /bin/sh and waits for it.
int jalankan(const std::string& perintah);
// Starts a command line through /bin/sh without waiting; returns its pid.
pid_t mulaikan(const std::string& perintah);

struct Kotak4 {
  int x = 0, y = 0, w = 0, h = 0;
};

// Follows the damage of the root window on its own connection: each batch of damage becomes a
// probe (its time, its bounding rectangle and the screen's pixels there right after). The
// viewer's task calls periksa after each applied frame; a probe whose pixels the canvas shows
// gives one latency sample, and so do older probes it overlaps (the newer picture holds them).
class Penjejak {
 public:
  explicit Penjejak(const std::string& tampilan);
  ~Penjejak();
  Penjejak(const Penjejak&) = delete;
  Penjejak& operator=(const Penjejak&) = delete;

  // Matching rule for the probes that follow: exact pixels, or PSNR at least `psnrMin` dB.
  void aturToleransi(double psnrMin);
  // Called by the viewer's task after each frame is painted.
  void periksa(Kanvas& k);
  // Latency samples in milliseconds since the last call, and the probes given up (older than
  // 3 s); both are cleared.
  std::vector<double> ambilSampel(int& hilang);

 private:
  void jalan(std::stop_token st);
  struct Probe {
    Jam::time_point t;
    Kotak4 r;
    std::vector<std::uint8_t> bgra;
    bool selesai = false;
  };
  bool cocok(const Probe& p, const Kanvas& k) const;

  xcb_connection_t* c_ = nullptr;
  xcb_window_t akar_ = 0;
  int lebar_ = 0, tinggi_ = 0;
  std::uint8_t dasarKejadian_ = 0;
  std::mutex mu_;
  std::vector<Probe> probe_;
  std::vector<double> sampel_;
  int hilang_ = 0;
  double psnrMin_ = 0;  // 0: exact
  std::jthread benang_;
};

// The whole screen as B G R A; empty on failure.
std::vector<std::uint8_t> ambilLayar(xcb_connection_t* c, xcb_window_t akar, int x, int y, int w,
                                     int h);
// PSNR in dB over the colour bytes of two pictures of equal size; 99 when equal.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace kavra::beban
