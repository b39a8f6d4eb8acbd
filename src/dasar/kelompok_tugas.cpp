/*
 * Runs each task on its own std::jthread inside a wrapper that logs any exception, releases the
 * task's callable, sets the task's shared finished flag under mu_ and notifies cv_. mulai first
 * takes finished entries out of daftar_ so they are joined once the lock is released. tunggu pops
 * and joins one thread at a time outside the lock, so it also picks up tasks started while it
 * waits. tungguSelesai only watches the flags through cv_. mintaHenti sets berhenti_, so any later
 * mulai raises the new task's token at once.
 */
#include "dasar/kelompok_tugas.h"

#include <exception>

#include "dasar/log.h"

namespace kavra {

bool tidur(std::stop_token henti, std::chrono::milliseconds lama) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock kunci(mu);
  // The predicate is never true, so wait_for returns only on stop or timeout and always yields
  // false. The stop check alone decides the answer: a stop raised before or during the wait gives
  // false.
  return !cv.wait_for(kunci, henti, lama, [] { return false; }) && !henti.stop_requested();
}

KelompokTugas::~KelompokTugas() { henti(); }

void KelompokTugas::mulai(std::function<void()> f) {
  mulai([f = std::move(f)](std::stop_token) { f(); });
}

void KelompokTugas::mulai(std::function<void(std::stop_token)> f) {
  std::list<Satu> selesai;  // finished threads, joined after the lock is released
  std::lock_guard k(mu_);
  for (auto it = daftar_.begin(); it != daftar_.end();) {
    auto lanjut = std::next(it);
    // Each flag is set after the task's work and callable are gone, so joining these spliced
    // entries waits at most for the thread's final notify.
    if (it->selesai->load()) selesai.splice(selesai.end(), daftar_, it);
    it = lanjut;
  }
  auto tanda = std::make_shared<std::atomic<bool>>(false);
  daftar_.push_back({std::jthread([this, f = std::move(f), tanda](std::stop_token st) mutable {
                       try {
                         f(st);
                       } catch (const std::exception& e) {
                         catatf("tugas: galat: %s", e.what());
                       } catch (...) {
                         catat("tugas: galat tak dikenal");
                       }
                       f = nullptr;  // what the task held goes before it counts as finished
                       {
                         std::lock_guard g(mu_);
                         // The flag is stored under mu_ so a tungguSelesai that has just checked
                         // the flags cannot miss this notify.
                         tanda->store(true);
                       }
                       cv_.notify_all();
                     }),
                     tanda});
  // berhenti_ is read under mu_, so a task added after mintaHenti cannot miss the stop.
  if (berhenti_) daftar_.back().t.request_stop();
}

void KelompokTugas::tunggu() {
  for (;;) {
    std::jthread t;
    {
      std::lock_guard k(mu_);
      if (daftar_.empty()) return;
      // The join happens after the lock is released, because the finishing thread must take mu_ to
      // set its flag, and other threads may still add tasks.
      t = std::move(daftar_.front().t);
      daftar_.pop_front();
    }
    if (t.joinable()) t.join();
  }
}

bool KelompokTugas::tungguSelesai(std::chrono::milliseconds batas) {
  std::unique_lock k(mu_);
  return cv_.wait_for(k, batas, [&] {
    for (const auto& s : daftar_) {
      if (!s.selesai->load()) return false;
    }
    return true;
  });
}

void KelompokTugas::mintaHenti() {
  std::lock_guard k(mu_);
  berhenti_ = true;
  for (auto& s : daftar_) s.t.request_stop();
}

void KelompokTugas::henti() {
  mintaHenti();
  tunggu();
}

}  // namespace kavra
