/*
 * Parses the frame message layout: buka() decodes and checks the header, then each berikut() call
 * reads one record and slices its payload out of the message, advancing pos_ and dibaca_. Records
 * are read only while dibaca_ is below the announced count, and a truncation sets dibaca_ to that
 * count so later calls return false. Any version other than 3 is read with the 12-byte record and
 * the JPEG code.
 */
#include "kodek/bingkai.h"

#include "dasar/format.h"

namespace kavra {
namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint32_t baca16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }

std::uint32_t baca32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

}  // namespace

Hasil<PembacaBingkai> PembacaBingkai::buka(std::span<const std::uint8_t> pesan) {
  if (pesan.size() < kPanjangKepala) return gagal("pendek");
  PembacaBingkai b;
  b.pesan_ = pesan;
  b.kepala_.versi = pesan[0];
  b.kepala_.lebar = static_cast<int>(baca16(&pesan[1]));
  b.kepala_.tinggi = static_cast<int>(baca16(&pesan[3]));
  b.kepala_.jumlah = static_cast<int>(baca16(&pesan[5]));
  const int w = b.kepala_.lebar, h = b.kepala_.tinggi;
  // The version is not checked here; berikut chooses the record layout from it.
  if (w == 0 || h == 0 || w > kUkuranBingkaiMaks || h > kUkuranBingkaiMaks) {
    return gagal(susunTeks("ukuran %dx%d", w, h));
  }
  return b;
}

Hasil<bool> PembacaBingkai::berikut(RekamanKotak& out) {
  if (dibaca_ >= kepala_.jumlah) return false;
  const bool baru = kepala_.versi == kVersiBingkai;
  const std::size_t panjang = baru ? kPanjangRekaman : kPanjangRekamanLama;
  // pos_ never passes the message size, so this cannot underflow.
  const std::size_t sisa = pesan_.size() - pos_;
  if (sisa < panjang) {
    dibaca_ = kepala_.jumlah;
    return gagal("kotak terpotong");
  }
  const std::uint8_t* p = pesan_.data() + pos_;
  out.x = static_cast<int>(baca16(p));
  out.y = static_cast<int>(baca16(p + 2));
  out.w = static_cast<int>(baca16(p + 4));
  out.h = static_cast<int>(baca16(p + 6));
  out.kode = baru ? p[8] : kKodeJpeg;
  // Version 3 has the code at byte 8 and the length at 9; the older layout has the length at 8.
  const std::uint64_t n = baca32(baru ? p + 9 : p + 8);
  // Compared against the remainder rather than the sum, so a huge length cannot wrap: with 20
  // bytes left and a 13-byte record, a length of 8 fails.
  if (n > sisa - panjang) {
    dibaca_ = kepala_.jumlah;
    return gagal("isi terpotong");
  }
  out.isi = pesan_.subspan(pos_ + panjang, static_cast<std::size_t>(n));
  pos_ += panjang + static_cast<std::size_t>(n);
  ++dibaca_;
  return true;
}

}  // namespace kavra
