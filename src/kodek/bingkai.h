#pragma once
// Byte layout of a frame message: a 7-byte header (version, width, height, box count) followed by
// box records (13 bytes each in version 3, 12 bytes in the older layout) and their payloads. All
// numbers are unsigned little-endian.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dasar/galat.h"

namespace kavra {

inline constexpr std::uint8_t kVersiBingkai = 3;
inline constexpr std::size_t kPanjangKepala = 7;
inline constexpr std::size_t kPanjangRekaman = 13;      // version 3
inline constexpr std::size_t kPanjangRekamanLama = 12;  // any version other than 2 and 3
inline constexpr int kUkuranBingkaiMaks = 16384;        // largest accepted width or height

// Box codes of the frame format; any other code is skipped by readers.
inline constexpr std::uint8_t kKodeJpeg = 0;
inline constexpr std::uint8_t kKodeWarna = 1;
inline constexpr std::uint8_t kKodePng = 2;
// Sent only to a viewer that agreed to them (older viewers skip them): a copy of a canvas
// rectangle (kotak_salin.h) and a palette box in the session's deflate stream (palet_ringkas.h).
inline constexpr std::uint8_t kKodeSalin = 3;
inline constexpr std::uint8_t kKodeRingkas = 4;
// Also agreed first: one frame of a video region's stream (video_vp8.h).
inline constexpr std::uint8_t kKodeVideo = 5;
inline constexpr int kJumlahKode = 6;

struct KepalaBingkai {
  std::uint8_t versi = 0;
  int lebar = 0;
  int tinggi = 0;
  int jumlah = 0;  // box records announced
};

// One box record as read; `isi` points into the message and lives as long as it does.
struct RekamanKotak {
  int x = 0, y = 0, w = 0, h = 0;
  std::uint8_t kode = 0;
  std::span<const std::uint8_t> isi;
};

// Walks the records of one frame message without copying. The message must outlive the reader.
class PembacaBingkai {
 public:
  // Reads the header. Fails with "pendek" (under 7 bytes) or "ukuran %dx%d" (width or height 0
  // or above 16384).
  static Hasil<PembacaBingkai> buka(std::span<const std::uint8_t> pesan);

  const KepalaBingkai& kepala() const { return kepala_; }

  // The next record into `out`: true when one was read, false after the last announced record.
  // Fails with "kotak terpotong" or "isi terpotong"; after a failure the reader stays at the end.
  Hasil<bool> berikut(RekamanKotak& out);

 private:
  std::span<const std::uint8_t> pesan_;
  KepalaBingkai kepala_;
  std::size_t pos_ = kPanjangKepala;
  int dibaca_ = 0;
};

}  // namespace kavra
