/*
 * Serialises finished boxes into one frame message. Both tulisBingkai overloads sum the payload
 * sizes, then the shared template sizes the buffer once and fills the header and each record,
 * little-endian, through a raw pointer. panjangBingkai gives the same length without writing.
 */
#include "kodek/tulis_bingkai.h"

#include <cstring>

#include "kodek/bingkai.h"

namespace kavra {
namespace {

// Little-endian, low 16 bits only: a width of 70000 (0x11170) is written as 0x1170.
std::uint8_t* tulis16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  return p + 2;
}

std::uint8_t* tulis32(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return p + 4;
}

std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }

// Writes the message of kotak(0) .. kotak(n - 1), whose payloads add up to `isi` bytes.
template <class F>
std::vector<std::uint8_t> tulis(int lebar, int tinggi, std::size_t n, std::size_t isi, F kotak) {
  // Exact size up front (7 header bytes, 13 per record, plus payloads), so the pointer writes
  // never run past the end only if `isi` equals the payloads' sum, and the result's capacity
  // equals its size.
  std::vector<std::uint8_t> out(kPanjangKepala + n * kPanjangRekaman + isi);
  std::uint8_t* p = out.data();
  *p++ = kVersiBingkai;
  p = tulis16(p, u(lebar));
  p = tulis16(p, u(tinggi));
  p = tulis16(p, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const KotakJadi& k = kotak(i);
    p = tulis16(p, u(k.r.kiri));
    p = tulis16(p, u(k.r.atas));
    p = tulis16(p, u(k.r.kanan - k.r.kiri));
    p = tulis16(p, u(k.r.bawah - k.r.atas));
    *p++ = k.kode;
    p = tulis32(p, k.isi.size());
    // Skipped for empty payloads, whose data() may be null.
    if (!k.isi.empty()) std::memcpy(p, k.isi.data(), k.isi.size());
    p += k.isi.size();
  }
  return out;
}

}  // namespace

std::size_t panjangBingkai(std::span<const KotakJadi* const> kotak) {
  std::size_t n = kPanjangKepala;
  for (const KotakJadi* k : kotak) n += kPanjangRekaman + k->isi.size();
  return n;
}

std::vector<std::uint8_t> tulisBingkai(int lebar, int tinggi,
                                       std::span<const KotakJadi* const> kotak) {
  std::size_t isi = 0;
  for (const KotakJadi* k : kotak) isi += k->isi.size();
  return tulis(lebar, tinggi, kotak.size(), isi,
               [&](std::size_t i) -> const KotakJadi& { return *kotak[i]; });
}

std::vector<std::uint8_t> tulisBingkai(int lebar, int tinggi, std::span<const KotakJadi> kotak) {
  std::size_t isi = 0;
  for (const KotakJadi& k : kotak) isi += k.isi.size();
  return tulis(lebar, tinggi, kotak.size(), isi,
               [&](std::size_t i) -> const KotakJadi& { return kotak[i]; });
}

}  // namespace kavra
