#pragma once
// Pembaca: reads frames from a byte stream through its own buffer (65,536 bytes by default). One
// task reads through a Pembaca at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "dasar/koneksi.h"
#include "protokol/pesan.h"

namespace kavra {

class Pembaca {
 public:
  explicit Pembaca(std::shared_ptr<AliranBaca> r, std::size_t ukuranBuffer = 65536);

  // Reads one frame of either form into a fresh record. Errors: the stream's own (end of stream,
  // deadline, closed), "bingkai terlalu besar" (the body is not consumed; the link is unusable),
  // "bingkai biner rusak", and the gzip or JSON decoder's error (the frame is consumed and the
  // next one can be read).
  Hasil<Pesan> Baca();

 private:
  Hasil<void> bacaPenuh(std::uint8_t* ke, std::size_t n);
  Hasil<std::shared_ptr<std::vector<std::uint8_t>>> bacaBadan(std::size_t n);

  std::shared_ptr<AliranBaca> r_;
  std::vector<std::uint8_t> buf_;
  std::size_t awal_ = 0;   // first unread byte in buf_
  std::size_t akhir_ = 0;  // one past the last buffered byte
  // The last body buffer, reused for the next frame when its message has been let go.
  std::shared_ptr<std::vector<std::uint8_t>> daur_;
};

}  // namespace kavra
