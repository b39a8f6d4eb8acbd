#pragma once
// The colour table shared by tile classification and palette encoding: open addressing over
// 1024 slots, cleared through its list of used slots. Tables come from one process-wide pool.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kavra {

struct TabelWarna {
  static constexpr int kSlot = 1024;

  std::array<std::uint32_t, kSlot> kunci{};
  std::array<bool, kSlot> pakai{};
  std::array<std::int32_t, kSlot> jumlah{};
  std::array<std::uint8_t, kSlot> indeks{};
  std::vector<std::uint16_t> daftar;  // used slots, in first-seen order

  TabelWarna() { daftar.reserve(260); }

  static std::uint32_t hash(std::uint32_t k) { return (k * 0x9E3779B1u) >> 22; }

  // Frees every used slot; stale keys and indexes stay in free slots.
  void kosongkan() {
    for (std::uint16_t s : daftar) {
      pakai[s] = false;
      jumlah[s] = 0;
    }
    daftar.clear();
  }

  // Counts one pixel of colour k; false (and no change) when k is new and the table already
  // holds `batas` colours. Returns the slot through `slot` when accepted.
  bool tambah(std::uint32_t k, int batas, int* slot = nullptr) {
    std::uint32_t s = hash(k);
    while (pakai[s]) {
      if (kunci[s] == k) {
        ++jumlah[s];
        if (slot) *slot = static_cast<int>(s);
        return true;
      }
      s = (s + 1) & (kSlot - 1);
    }
    if (static_cast<int>(daftar.size()) >= batas) return false;
    pakai[s] = true;
    kunci[s] = k;
    jumlah[s] = 1;
    daftar.push_back(static_cast<std::uint16_t>(s));
    if (slot) *slot = static_cast<int>(s);
    return true;
  }

  // Slot holding colour k, or -1.
  int cari(std::uint32_t k) const {
    std::uint32_t s = hash(k);
    while (pakai[s]) {
      if (kunci[s] == k) return static_cast<int>(s);
      s = (s + 1) & (kSlot - 1);
    }
    return -1;
  }
};

// A table borrowed from the process-wide pool; it goes back to the pool when this is destroyed.
// Any task may borrow; a borrowed table is used by its borrower alone.
class PinjamanTabel {
 public:
  explicit PinjamanTabel(std::unique_ptr<TabelWarna> t) : t_(std::move(t)) {}
  PinjamanTabel(PinjamanTabel&&) = default;
  PinjamanTabel& operator=(PinjamanTabel&&) = delete;
  ~PinjamanTabel();

  TabelWarna& operator*() const { return *t_; }
  TabelWarna* operator->() const { return t_.get(); }

 private:
  std::unique_ptr<TabelWarna> t_;
};

// Takes a table from the pool, or makes one when the pool is empty. Thread-safe.
PinjamanTabel pinjamTabelWarna();

}  // namespace kavra
