#pragma once
// Continuous capture of one rectangle of an X display on a thread of its own: Damage says when
// something changed, at most one picture per `jedaMin` is grabbed, and only the latest picture
// is kept until it is taken.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/gambar_x11.h"
#include "platform/x11/sambungan_x11.h"

namespace kavra {

struct PengaturanTangkapX11 {
  std::chrono::microseconds jedaMin{33'333};    // at most 30 pictures a second
  std::chrono::microseconds jedaTetap{33'333};  // grab interval without Damage
  bool pakaiShm = true;
  bool pakaiDamage = true;
};

// One running capture. mulai, ambil and henti are called from one task (the screen service's
// loop); the capture thread only writes the shared picture under the mutex.
class TangkapX11 {
 public:
  explicit TangkapX11(PengaturanTangkapX11 atur) : atur_(atur) {}
  ~TangkapX11() { henti(); }
  TangkapX11(const TangkapX11&) = delete;
  TangkapX11& operator=(const TangkapX11&) = delete;

  // Opens a connection of its own to `tampilan`, grabs the first picture of `kotak` and starts
  // the thread. Returns 0 started (the first picture is ready), 2 the display cannot be opened
  // or grabbed, 3 its pixel format is not supported. Must not be running.
  int mulai(const std::string& tampilan, KotakX11 kotak);
  // 1 copied the latest new picture, 0 nothing new since the last take, -1 when not started or
  // the size differs from the captured rectangle's.
  int ambil(std::span<std::uint8_t> tujuan, int lebar, int tinggi);
  // Stops and joins the thread; the last picture stays. Safe when nothing runs.
  void henti();

  bool berjalan() const { return benang_.joinable(); }
  bool denganShm() const { return shm_; }
  bool denganDamage() const { return damage_; }
  // Pictures the thread has grabbed since the start (the first one not counted).
  std::uint64_t jumlahAmbil() const { return jumlah_.load(); }
  // CPU time the capture thread has used; zero when it is not running.
  std::chrono::nanoseconds waktuCpu() const;

 private:
  struct Damage {
    std::uint32_t id = 0, wilayah = 0;
    std::uint8_t dasarKejadian = 0;
  };
  bool pasangDamage();
  void jalan();
  bool tungguBangun(int batasMs);
  bool kotorDiKotak();
  bool ambilKeKerja();
  void simpanKerja(bool bandingkan);

  PengaturanTangkapX11 atur_;
  TampilanX11 tampilan_;
  std::unique_ptr<PengambilX11> pengambil_;
  KotakX11 kotak_;
  Damage dmg_;
  bool shm_ = false, damage_ = false;
  std::vector<std::uint8_t> kerja_;  // capture thread only

  mutable std::mutex mu_;
  std::vector<std::uint8_t> gambar_;  // the shared picture
  bool siap_ = false;

  int bangun_ = -1;  // eventfd that wakes the thread to stop
  std::atomic<bool> berhenti_{false};
  std::atomic<std::uint64_t> jumlah_{0};
  std::jthread benang_;
};

}  // namespace kavra
