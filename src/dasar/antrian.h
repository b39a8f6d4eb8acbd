#pragma once
// Antrian<T>: the one bounded queue of the system. Any thread may put (without waiting) or take
// (with a time limit); closing wakes every taker at once.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace kavra {

template <class T>
class Antrian {
 public:
  explicit Antrian(std::size_t kapasitas) : kapasitas_(kapasitas) {}

  // Adds v when there is room and the queue is open; returns false (and drops v) otherwise.
  bool taruh(T v) {
    {
      std::lock_guard kunci(mu_);
      if (tutup_ || isi_.size() >= kapasitas_) return false;
      isi_.push_back(std::move(v));
    }
    cv_.notify_one();
    return true;
  }

  // Takes the oldest item, waiting at most `batas`. Empty when the time ran out or the queue is
  // closed and drained.
  template <class Rep, class Period>
  std::optional<T> ambil(std::chrono::duration<Rep, Period> batas) {
    std::unique_lock kunci(mu_);
    if (!cv_.wait_for(kunci, batas, [&] { return !isi_.empty() || tutup_; })) return std::nullopt;
    return ambilTerkunci();
  }

  // Takes the oldest item, waiting until one comes or the queue is closed.
  std::optional<T> ambil() {
    std::unique_lock kunci(mu_);
    cv_.wait(kunci, [&] { return !isi_.empty() || tutup_; });
    return ambilTerkunci();
  }

  // Takes the oldest item if there is one, without waiting.
  std::optional<T> coba() {
    std::lock_guard kunci(mu_);
    return ambilTerkunci();
  }

  // Closes the queue: later puts fail, waiting takers wake; items already queued can still be
  // taken.
  void tutup() {
    {
      std::lock_guard kunci(mu_);
      tutup_ = true;
    }
    cv_.notify_all();
  }

  bool tertutup() const {
    std::lock_guard kunci(mu_);
    return tutup_;
  }

  std::size_t ukuran() const {
    std::lock_guard kunci(mu_);
    return isi_.size();
  }

 private:
  std::optional<T> ambilTerkunci() {
    if (isi_.empty()) return std::nullopt;
    T v = std::move(isi_.front());
    isi_.pop_front();
    return v;
  }

  const std::size_t kapasitas_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> isi_;
  bool tutup_ = false;
};

}  // namespace kavra
