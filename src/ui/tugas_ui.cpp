/*
 * Runs each submitted function on its own thread and keeps the threads in a list guarded by `mu_`
 * so they can be joined later. Any exception a function throws is logged instead of escaping the
 * thread. Each launch first joins and drops threads that have already finished, so the list does
 * not grow without limit. `tunggu` drains the list one thread at a time.
 */
#include "ui/tugas_ui.h"

#include <atomic>

#include "dasar/log.h"

namespace kavra {

void TugasUI::mulai(std::function<void()> f) {
  std::lock_guard k(mu_);
  bersihkan();
  // The flag is shared through a `shared_ptr` by the thread and its list entry, so either may
  // outlive the other. It is stored only as the thread's last step, so a set flag means `join`
  // returns almost at once.
  auto selesai = std::make_shared<std::atomic<bool>>(false);
  daftar_.push_back({std::thread([f = std::move(f), selesai] {
                       try {
                         f();
                       } catch (const std::exception& e) {
                         catatf("ui: galat: %s", e.what());
                       } catch (...) {
                         catat("ui: galat tak dikenal");
                       }
                       selesai->store(true);
                     }),
                     selesai});
}

// Runs with `mu_` already held by `mulai`. It joins only the threads whose done flag is set and
// leaves running ones alone.
void TugasUI::bersihkan() {
  for (auto it = daftar_.begin(); it != daftar_.end();) {
    if (it->selesai->load()) {
      it->t.join();
      it = daftar_.erase(it);
    } else {
      ++it;
    }
  }
}

void TugasUI::tunggu() {
  for (;;) {
    std::thread t;
    {
      std::lock_guard k(mu_);
      if (daftar_.empty()) return;
      // The entry is taken out under the lock, but the join happens outside it, so a task that
      // starts another task meanwhile does not deadlock. The loop then picks that new task up as
      // well.
      t = std::move(daftar_.front().t);
      daftar_.pop_front();
    }
    if (t.joinable()) t.join();
  }
}

}  // namespace kavra
