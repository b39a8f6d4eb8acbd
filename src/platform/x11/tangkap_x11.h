#pragma once
// Capture of one rectangle of an X display. With Damage, a thread of its own only listens: it
// marks the picture dirty and tells the notice callback, and the take grabs the damaged
// rectangles straight into the caller's buffer, so an idle screen costs nothing and a small
// change costs a small grab. Without Damage the thread grabs the whole rectangle at a fixed
// rate and keeps only the latest picture until it is taken.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/gambar_x11.h"
#include "platform/x11/sambungan_x11.h"

namespace kavra {

struct PengaturanTangkapX11 {
  std::chrono::microseconds jedaMin{33'333};    // shortest grab interval without Damage
  std::chrono::microseconds jedaTetap{33'333};  // grab interval without Damage
  // With more damaged rectangles than this a take grabs their bounding rectangle instead.
  int kotakMaks = 24;
  // With Damage, a take waits until the first damage since the previous take is this old: a
  // client that draws one picture in several requests (a large image goes out in strips) is
  // then grabbed whole instead of half in one frame and half in the next.
  std::chrono::microseconds tenang{1'000};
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
  // The partial take (PlatformAsli::tangkapAmbilUbah): with `sebagian` only what changed since
  // the last take is grabbed into `tujuan`; without it the whole rectangle. `ubah` gets the
  // rectangles written, relative to the captured rectangle.
  int ambilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                std::vector<KotakX11>& ubah);
  // Called on the capture thread whenever a new picture can be taken; nullptr removes it.
  // Once this returns the previous callback is not running and will not run again.
  void pemberitahu(std::function<void()> f);
  // Stops and joins the thread; the last picture stays. Safe when nothing runs.
  void henti();

  bool berjalan() const { return benang_.joinable(); }
  bool denganShm() const { return shm_; }
  bool denganDamage() const { return damage_; }
  // Pictures grabbed since the start (the first one not counted): by the thread without
  // Damage, by the takes with it.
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
  void jalanTetap();
  void tanganiKejadian(const xcb_generic_event_t* e);
  void beritahu();
  // Takes the damage collected so far as rectangles inside the captured one (relative).
  void ambilKerusakan(std::vector<KotakX11>& hasil);
  void simpanKerja(bool bandingkan);
  // Waits out the rest of `tenang` after the damage that made the picture dirty.
  void tungguTenang() const;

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
  std::atomic<bool> kotor_{false};           // Damage seen since the last take
  std::atomic<std::int64_t> waktuKotor_{0};  // steady-clock ns when kotor_ was last raised
  bool pernahAmbil_ = false;                 // a take has run since the start (loop task only)
  std::mutex muBeri_;                        // guards beri_, held while it runs
  std::function<void()> beri_;
  std::atomic<std::uint64_t> jumlah_{0};
  std::jthread benang_;
};

}  // namespace kavra
