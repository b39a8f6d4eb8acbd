#pragma once
// AnggaranMemori: the relay-wide memory budget. A link reserves bytes before it buffers them (a
// frame body it reads, a frame it queues, TLS buffers) and gives them back when they are gone.
// Any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kavra {

class AnggaranMemori {
 public:
  // `cermin`, when given, follows the reserved total (the statistics); it must outlive this.
  explicit AnggaranMemori(std::size_t batas, std::atomic<std::int64_t>* cermin = nullptr)
      : batas_(batas), cermin_(cermin) {}

  // False, reserving nothing, when the reservation would pass the budget.
  bool pesan(std::size_t n);
  // Gives back `n` bytes (never more than are reserved).
  void lepas(std::size_t n);
  std::size_t terpakai() const { return terpakai_.load(std::memory_order_relaxed); }
  std::size_t batas() const { return batas_; }

 private:
  const std::size_t batas_;
  std::atomic<std::int64_t>* const cermin_;
  std::atomic<std::size_t> terpakai_{0};
};

}  // namespace kavra
