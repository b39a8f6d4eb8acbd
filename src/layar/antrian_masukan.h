#pragma once
// AntrianMasukan: the decoded input events waiting between the screen service's reader and its
// injecting task. A pointer move put behind another move that is still waiting replaces it (the
// last position wins); presses, releases, keys and every other event keep their order. Bounded
// by count and by pasted text: a reader that finds it full waits. Safe from any task.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/kejadian_tuan.h"

namespace kavra {

class AntrianMasukan {
 public:
  explicit AntrianMasukan(std::size_t jumlahMaks = 1024, std::size_t teksMaks = 4 << 20)
      : jumlahMaks_(jumlahMaks), teksMaks_(teksMaks) {}

  // Queues `k` (or merges a move into the waiting move at the end), waiting while the queue is
  // full. False when the queue is closed.
  bool taruh(KejadianTuan k) {
    std::unique_lock l(mu_);
    if (k.T == "m" && !isi_.empty() && isi_.back().T == "m") {
      isi_.back().X = k.X;
      isi_.back().Y = k.Y;
      return !tutup_;
    }
    ruang_.wait(l, [&] {
      return tutup_ || isi_.empty() ||
             (isi_.size() < jumlahMaks_ && teks_ + k.Teks.size() <= teksMaks_);
    });
    if (tutup_) return false;
    teks_ += k.Teks.size();
    isi_.push_back(std::move(k));
    l.unlock();
    ada_.notify_one();
    return true;
  }

  // The oldest event, waiting for one; empty once the queue is closed (what is still queued
  // then is dropped).
  std::optional<KejadianTuan> ambil() {
    std::unique_lock l(mu_);
    ada_.wait(l, [&] { return tutup_ || !isi_.empty(); });
    if (tutup_) return std::nullopt;
    KejadianTuan k = std::move(isi_.front());
    isi_.pop_front();
    teks_ -= k.Teks.size();
    l.unlock();
    ruang_.notify_one();
    return k;
  }

  // Wakes every waiter; later puts and takes fail. Idempotent.
  void tutup() {
    {
      std::lock_guard l(mu_);
      tutup_ = true;
    }
    ada_.notify_all();
    ruang_.notify_all();
  }

  std::size_t ukuran() const {
    std::lock_guard l(mu_);
    return isi_.size();
  }

 private:
  const std::size_t jumlahMaks_, teksMaks_;
  mutable std::mutex mu_;
  std::condition_variable ada_, ruang_;
  std::deque<KejadianTuan> isi_;
  std::size_t teks_ = 0;
  bool tutup_ = false;
};

}  // namespace kavra
