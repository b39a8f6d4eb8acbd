// Feeds arbitrary bytes to the viewer's frame decoder, copy boxes and compact palette boxes
// included. Canvases above 65536 pixels are only walked by the record reader, so each input stays
// cheap; everything else is painted for real.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kodek/bingkai.h"
#include "kodek/kanvas.h"

namespace {
constexpr long kPikselMaks = 1 << 16;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> pesan(data, size);
  auto pb = kavra::PembacaBingkai::buka(pesan);
  if (pb && static_cast<long>(pb->kepala().lebar) * pb->kepala().tinggi > kPikselMaks) {
    kavra::RekamanKotak r;
    for (auto ada = pb->berikut(r); ada && *ada; ada = pb->berikut(r)) {
    }
    return 0;
  }
  kavra::Kanvas k;
  // Any result is fine; only a fault counts.
  kavra::abaikan(k.gambar(pesan));
  // A second message onto the same canvas exercises reuse of the decoder's buffers and reads its
  // compact boxes further on in the stream; a third, after a restart, from a fresh stream.
  kavra::abaikan(k.gambar(pesan));
  k.mulaiRingkas();
  kavra::abaikan(k.gambar(pesan));
  return 0;
}
