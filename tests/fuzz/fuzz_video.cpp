// Feeds video boxes to the viewer's canvas: byte 0 and 1 give the box's width and height (1 to
// 256), then up to eight payloads follow, each as a 2-byte little-endian length and its bytes.
// Each payload is one frame message with one video box, applied in order onto one canvas, so
// streams, keyframes and the frames that follow them are all reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kodek/bingkai.h"
#include "kodek/kanvas.h"

namespace {

void tulis16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned w = data[0] + 1u, h = data[1] + 1u;
  kavra::Kanvas k;
  std::size_t pos = 2;
  for (int n = 0; n < 8 && pos + 2 <= size; ++n) {
    std::size_t panjang = data[pos] | static_cast<std::size_t>(data[pos + 1]) << 8;
    pos += 2;
    if (panjang > size - pos) panjang = size - pos;
    std::vector<std::uint8_t> pesan{kavra::kVersiBingkai};
    tulis16(pesan, 256);
    tulis16(pesan, 256);
    tulis16(pesan, 1);
    tulis16(pesan, 0);
    tulis16(pesan, 0);
    tulis16(pesan, w);
    tulis16(pesan, h);
    pesan.push_back(kavra::kKodeVideo);
    for (int s = 0; s < 32; s += 8) pesan.push_back(static_cast<std::uint8_t>(panjang >> s));
    pesan.insert(pesan.end(), data + pos, data + pos + panjang);
    pos += panjang;
    // Any result is fine; only a fault counts.
    kavra::abaikan(k.gambar(pesan));
    (void)k.ambilMintaKunci();
  }
  return 0;
}
