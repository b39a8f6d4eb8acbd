/*
 * Chooses how a planned box is written. A solid box becomes three colour bytes. A palette box
 * becomes a PNG unless its JPEG is small enough under the level's bias. Any other box, or a
 * palette box with too many colours, becomes a JPEG. Refinement (halus) asks for full scale and
 * the full 256-entry palette.
 */
#include "kodek/kodekan.h"

#include "kodek/kode_jpeg.h"
#include "kodek/kode_palet.h"

namespace kavra {

namespace {

// Box codes of the frame format.
constexpr std::uint8_t kJpeg = 0;
constexpr std::uint8_t kWarna = 1;
constexpr std::uint8_t kPng = 2;

bool diDalam(std::span<const std::uint8_t> gambar, int lebar, Kotak r) {
  if (r.kosong() || r.kiri < 0 || r.atas < 0 || r.kanan > lebar || lebar <= 0) return false;
  // Example: a 64 x 32 picture spans 8192 bytes, so a box reaching row 33 needs 8448 bytes and is
  // refused.
  return static_cast<std::size_t>(r.bawah) * static_cast<std::size_t>(lebar) * 4 <= gambar.size();
}

Hasil<KotakJadi> kotakJpeg(std::span<const std::uint8_t> gambar, int lebar, bool halus, Kotak r,
                           const TingkatMutu& t) {
  int skala = halus ? 100 : t.skala;
  int mutu = halus ? (t.diam > 0 ? t.diam : t.jpeg) : t.jpeg;
  auto jpeg = kodeJpegKotak(gambar, lebar, r, skala, mutu, t.abu, t.chromaPenuh);
  if (!jpeg) return gagal(jpeg.error());
  return KotakJadi{r, kJpeg, std::move(*jpeg), !halus && t.diam > 0};
}

}  // namespace

Hasil<KotakJadi> kodekan(std::span<const std::uint8_t> gambar, int lebar, bool halus,
                         const RencanaKotak& rencana, const TingkatMutu& t) {
  const Kotak r = rencana.r;
  if (rencana.kelas == kKelasPolos) {
    // A solid box needs no pixels, so it is returned before the bounds check.
    std::uint32_t k = rencana.warna;
    return KotakJadi{r,
                     kWarna,
                     {static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8),
                      static_cast<std::uint8_t>(k)},
                     false};
  }
  if (!diDalam(gambar, lebar, r)) return gagal("kotak di luar gambar");
  if (rencana.kelas == kKelasPalet) {
    auto palet = kodePalet(gambar, lebar, r, t.abu, halus ? kBatasWarnaPalet : t.palet);
    if (palet) {
      const bool datar = t.condong >= 100 && palet->warna <= kWarnaTanpaJpeg;
      if (!halus && !datar && palet->png.size() >= kPngBandingJpeg) {
        auto jpeg = kodeJpegKotak(gambar, lebar, r, t.skala, t.jpeg, t.abu);
        // JPEG wins when condong percent of its length is below the PNG's length. At condong 80, a
        // 2000-byte PNG loses to any JPEG under 2500 bytes.
        if (jpeg && static_cast<std::uint64_t>(t.condong) * jpeg->size() <
                        static_cast<std::uint64_t>(palet->png.size()) * 100) {
          return KotakJadi{r, kJpeg, std::move(*jpeg), t.diam > 0};
        }
      }
      return KotakJadi{r, kPng, std::move(palet->png), palet->kira};
    }
  }
  return kotakJpeg(gambar, lebar, halus, r, t);
}

}  // namespace kavra
