#pragma once
// Penulis: writes frames to a byte stream. Any number of tasks may write through one Penulis; its
// mutex keeps the pieces of each frame together. The mutex is held while the stream blocks.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "dasar/koneksi.h"
#include "protokol/pesan.h"

namespace kavra {

class Penulis {
 public:
  explicit Penulis(std::shared_ptr<AliranTulis> w) : w_(std::move(w)) {}

  // Writes one JSON frame (gzip above 4,096 bytes when that is shorter). On a stream error the
  // frame may be half written; the link is then broken.
  Hasil<void> Tulis(const Pesan& p);

  // Writes one binary frame; "nama jenis terlalu panjang" for a name over 255 bytes (nothing is
  // written then).
  Hasil<void> TulisBiner(std::string_view jenis, std::uint64_t id,
                         std::span<const std::uint8_t> payload);

 private:
  std::mutex mu_;
  std::shared_ptr<AliranTulis> w_;
};

}  // namespace kavra
