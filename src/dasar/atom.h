#pragma once
// Values shared between tasks that are replaced whole: angkaAtom for numbers, TeksAtom for texts.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace kavra {

// An atomic signed 64-bit counter (add, load, store).
class AngkaAtom {
 public:
  explicit AngkaAtom(std::int64_t awal = 0) : v_(awal) {}
  std::int64_t muat() const { return v_.load(std::memory_order_acquire); }
  void simpan(std::int64_t v) { v_.store(v, std::memory_order_release); }
  std::int64_t tambah(std::int64_t d) { return v_.fetch_add(d, std::memory_order_acq_rel) + d; }

 private:
  std::atomic<std::int64_t> v_;
};

// A text that one task replaces while others read it; readers get a consistent copy.
class TeksAtom {
 public:
  explicit TeksAtom(std::string awal = {})
      : v_(std::make_shared<const std::string>(std::move(awal))) {}
  std::string muat() const { return *v_.load(std::memory_order_acquire); }
  void simpan(std::string t) {
    v_.store(std::make_shared<const std::string>(std::move(t)), std::memory_order_release);
  }

 private:
  std::atomic<std::shared_ptr<const std::string>> v_;
};

// Nanoseconds since the Unix epoch, for last-receive times kept in an AngkaAtom.
inline std::int64_t sekarangNano() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace kavra
