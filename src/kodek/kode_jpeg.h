#pragma once
// Baseline JPEG writer (TurboJPEG). Each thread keeps its own compressor and work buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/petak.h"

namespace kavra {

enum class FormatPiksel { Bgra, Rgba, Abu };

// Encodes lebar x tinggi pixels whose rows are `pitch` bytes apart at quality 1-100 (standard
// quantisation scale); Abu gives a single-component JPEG, the others 4:2:0 colour, or 4:4:4
// with `chromaPenuh`.
Hasil<std::vector<std::uint8_t>> kodeJpeg(const std::uint8_t* piksel, int lebar, int tinggi,
                                          int pitch, FormatPiksel format, int mutu,
                                          bool chromaPenuh = false);

// JPEG images encoded so far by this process.
std::uint64_t jumlahJpeg();

// Encodes the box `r` of a picture lebar pixels wide at `skala` percent and quality `mutu`,
// grey when `abu`. At full scale in colour the picture's rows go to the writer directly.
Hasil<std::vector<std::uint8_t>> kodeJpegKotak(std::span<const std::uint8_t> gambar, int lebar,
                                               Kotak r, int skala, int mutu, bool abu,
                                               bool chromaPenuh = false);

}  // namespace kavra
