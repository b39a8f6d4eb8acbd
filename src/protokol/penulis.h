#pragma once
// Penulis: writes frames to a byte stream. Any number of tasks may write through one Penulis; its
// mutex keeps the pieces of each frame together. The mutex is held while the stream blocks.
// A session's writer may wrap the link's Penulis and change what a frame carries (encryption);
// the writing methods are virtual for that.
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
  virtual ~Penulis() = default;
  Penulis(const Penulis&) = delete;
  Penulis& operator=(const Penulis&) = delete;

  // Writes one JSON frame (gzip above 4,096 bytes when that is shorter). On a stream error the
  // frame may be half written; the link is then broken.
  virtual Hasil<void> Tulis(const Pesan& p);

  // Writes one binary frame; "nama jenis terlalu panjang" for a name over 255 bytes (nothing is
  // written then).
  virtual Hasil<void> TulisBiner(std::string_view jenis, std::uint64_t id,
                                 std::span<const std::uint8_t> payload);

  // As TulisBiner, for a payload the caller owns and lets the writer change in place (a
  // session's writer encrypts it there instead of copying). Its content is unspecified after.
  virtual Hasil<void> TulisBinerUbah(std::string_view jenis, std::uint64_t id,
                                     std::span<std::uint8_t> payload) {
    return TulisBiner(jenis, id, payload);
  }

  // One binary frame whose payload is `payload` followed by `ekor`, written as they lie.
  virtual Hasil<void> TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                                     std::span<const std::uint8_t> payload,
                                     std::span<const std::uint8_t> ekor);

 private:
  std::mutex mu_;
  std::shared_ptr<AliranTulis> w_;
};

}  // namespace kavra
