#pragma once
// Compact palette boxes: a palette and its packed indices deflated in one stream that lasts for
// the session, each box's part ending with a sync flush whose last four bytes (00 00 FF FF, the
// same every time) are left off the wire and put back by the reader. The host keeps one
// PemampatRingkas, the viewer one PenguraiRingkas; both start a new stream whenever the
// extensions are agreed again.
//
// Inflated, one box is: the palette size minus one (1 byte), that many colours as red, green,
// blue, then the rows of indices, packed most significant bits first at 1, 2, 4 or 8 bits per
// pixel (the fewest that hold the palette size), each row starting on a byte.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/citra.h"
#include "kodek/kode_palet.h"

namespace kavra {

// Bits per index for a palette of `jumlah` colours.
int bitIndeks(int jumlah);

// The host's end of the stream. One task at a time.
class PemampatRingkas {
 public:
  PemampatRingkas();
  ~PemampatRingkas();
  PemampatRingkas(const PemampatRingkas&) = delete;
  PemampatRingkas& operator=(const PemampatRingkas&) = delete;

  // Starts a new stream: the next box is the first the viewer's fresh stream reads.
  void mulaiUlang();
  // The payload of one box of w × h pixels. The stream moves on: every payload returned must
  // reach the viewer, in order. Fails only when the compressor fails; the stream is then restarted
  // and the caller must not send compact boxes before the viewer restarts too.
  Hasil<std::vector<std::uint8_t>> mampat(const PaletMentah& p, int w, int h);

 private:
  struct Aliran;
  std::unique_ptr<Aliran> a_;
  std::vector<std::uint8_t> mentah_;
};

// The viewer's end of the stream. One task at a time.
class PenguraiRingkas {
 public:
  PenguraiRingkas();
  ~PenguraiRingkas();
  PenguraiRingkas(const PenguraiRingkas&) = delete;
  PenguraiRingkas& operator=(const PenguraiRingkas&) = delete;

  void mulaiUlang();
  // Reads the next box of w × h pixels (w × h at most `luasMaks`). The image points into this
  // object until the next call. Fails with "palet ringkas rusak" when the payload does not
  // inflate to exactly one such box; the stream is then lost and every later box fails the same
  // way until mulaiUlang.
  Hasil<Citra> urai(std::span<const std::uint8_t> isi, int w, int h, long long luasMaks);
  bool rusak() const { return rusak_; }

 private:
  struct Aliran;
  std::unique_ptr<Aliran> a_;
  bool rusak_ = false;
  std::vector<std::uint8_t> masuk_;  // the payload with the flush's end put back
  std::vector<std::uint8_t> mentah_;
  std::vector<std::uint8_t> indeks_;
  std::vector<WarnaRgb> palet_;
};

}  // namespace kavra
