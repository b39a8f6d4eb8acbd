#pragma once
// Byte streams with deadlines. A Koneksi is a connection (TCP, TLS, or a wrapper around one)
// whose reads and writes give up at their deadline. Any thread may call tutup(), which wakes
// every blocked read and write of the connection at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "dasar/galat.h"

namespace kavra {

using Jam = std::chrono::steady_clock;
using Waktu = Jam::time_point;
inline constexpr Waktu tanpaBatas = Waktu::max();

// The reading side of a byte stream.
class AliranBaca {
 public:
  virtual ~AliranBaca() = default;
  // Reads at least one byte into `buf` (buf not empty), or fails: end of stream
  // (JenisGalat::AkhirAliran), deadline (WaktuHabis), closed (Tertutup) or another error.
  virtual Hasil<std::size_t> baca(std::span<std::uint8_t> buf) = 0;
};

// The writing side of a byte stream.
class AliranTulis {
 public:
  virtual ~AliranTulis() = default;
  // Writes all of `data` or fails. `lanjut` says more bytes follow at once, so a transport may
  // hold this piece back to send it together with the next one.
  virtual Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) = 0;
};

class Koneksi : public AliranBaca, public AliranTulis {
 public:
  // Shuts the connection down in both directions; blocked and later operations fail. Safe from
  // any thread and more than once. The descriptor is released when the last owner lets go.
  virtual void tutup() = 0;
  virtual std::string alamatLokal() const = 0;
  virtual std::string alamatJauh() const = 0;
  virtual void aturBatasBaca(Waktu t) = 0;
  virtual void aturBatasTulis(Waktu t) = 0;
  void aturBatas(Waktu t) {
    aturBatasBaca(t);
    aturBatasTulis(t);
  }
};

}  // namespace kavra
