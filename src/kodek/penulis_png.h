#pragma once
// The process-wide indexed-colour PNG writer (libpng, default compression level) and the pool
// of its work buffers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

// Pool of byte buffers. Get returns a pooled buffer or none (the caller then makes one); Put
// hands a buffer back. A pooled buffer keeps its old size and contents, so resizing it to a size
// it already had fills nothing. Thread-safe.
class KolamPNG {
 public:
  std::unique_ptr<std::vector<std::uint8_t>> Get();
  void Put(std::unique_ptr<std::vector<std::uint8_t>> b);

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> bebas_;
};

// Writes indexed-colour PNGs; safe for concurrent use.
class PenulisPNG {
 public:
  // Encodes lebar x tinggi palette indexes (one byte each, rows packed) with a palette of n
  // R G B triples (1 <= n <= 256) as a colour-type-3 PNG with the smallest bit depth that holds
  // n entries. Fails when libpng reports an error.
  Hasil<std::vector<std::uint8_t>> tulis(const std::uint8_t* indeks, int lebar, int tinggi,
                                         const std::uint8_t* paletRGB, int n);

  // Buffer pool for the writer's output and for callers' index images.
  KolamPNG& kolam() { return kolam_; }
  // Images this writer was asked to encode so far.
  std::uint64_t jumlahTulis() const { return jumlah_.load(std::memory_order_relaxed); }

 private:
  KolamPNG kolam_;
  std::atomic<std::uint64_t> jumlah_{0};
};

PenulisPNG& penulisPNG();

// A buffer from penulisPNG()'s pool, returned to it on destruction.
class PenyanggaPNG {
 public:
  PenyanggaPNG();
  ~PenyanggaPNG();
  PenyanggaPNG(const PenyanggaPNG&) = delete;
  PenyanggaPNG& operator=(const PenyanggaPNG&) = delete;
  std::vector<std::uint8_t>& operator*() { return *b_; }
  std::vector<std::uint8_t>* operator->() { return b_.get(); }

 private:
  std::unique_ptr<std::vector<std::uint8_t>> b_;
};

}  // namespace kavra
