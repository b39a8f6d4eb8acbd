#pragma once
// Encoding of one planned box into a finished box of the frame format.
#include <cstdint>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/mutu.h"
#include "kodek/petak.h"
#include "kodek/rencana.h"

namespace kavra {

// Below this PNG length a palette box is never compared against its JPEG.
inline constexpr std::size_t kPngBandingJpeg = 1024;
// Nor is a box of at most this many colours where the bias favours the PNG (`condong` of 100
// and above): flat text and UI, whose JPEG is never the smaller one.
inline constexpr int kWarnaTanpaJpeg = 16;

struct KotakJadi {
  Kotak r;                        // the planned rectangle, unchanged
  std::uint8_t kode = 0;          // frame box code: 0 JPEG, 1 solid colour, 2 PNG
  std::vector<std::uint8_t> isi;  // payload
  bool kasar = false;             // less exact than refinement would make it
};

// Encodes one planned box of a picture lebar pixels wide at level `tingkat`; `halus` is the
// refinement flag. Reads the picture only; safe to call from many tasks at once. Fails when the
// box lies outside the picture or the JPEG writer fails.
Hasil<KotakJadi> kodekan(std::span<const std::uint8_t> gambar, int lebar, bool halus,
                         const RencanaKotak& rencana, const TingkatMutu& tingkat);

}  // namespace kavra
