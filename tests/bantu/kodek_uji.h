#pragma once
// Test helpers for the frame codec: hand-built frame messages (also malformed ones) and small
// PNG and JPEG payloads.
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace kavra::uji {

using Bita = std::vector<std::uint8_t>;

inline void tulis16(Bita& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void tulis32(Bita& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds frame messages record by record; the length written may differ from the payload's.
struct RakitBingkai {
  Bita b;
  RakitBingkai(unsigned lebar, unsigned tinggi, unsigned jumlah, std::uint8_t versi = 3) {
    b.push_back(versi);
    tulis16(b, lebar);
    tulis16(b, tinggi);
    tulis16(b, jumlah);
  }
  RakitBingkai& kotak(unsigned x, unsigned y, unsigned w, unsigned h, std::uint8_t kode,
                      std::span<const std::uint8_t> isi) {
    return kotakPanjang(x, y, w, h, kode, static_cast<std::uint32_t>(isi.size()), isi);
  }
  RakitBingkai& kotakPanjang(unsigned x, unsigned y, unsigned w, unsigned h, std::uint8_t kode,
                             std::uint32_t panjang, std::span<const std::uint8_t> isi) {
    tulis16(b, x);
    tulis16(b, y);
    tulis16(b, w);
    tulis16(b, h);
    if (b[0] == 3) b.push_back(kode);
    tulis32(b, panjang);
    b.insert(b.end(), isi.begin(), isi.end());
    return *this;
  }
};

// A w x h image in R G B bytes whose pixel (x, y) is f(x, y) packed as 0xRRGGBB.
template <class F>
Bita gambarRgb(int w, int h, F f) {
  Bita out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = f(x, y);
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

// An RGB PNG of the image (8-bit, not indexed).
inline Bita pngRgb(int w, int h, const Bita& rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t n = 0;
  png_image_write_to_memory(&img, nullptr, &n, 0, rgb.data(), 0, nullptr);
  Bita out(n);
  png_image_write_to_memory(&img, out.data(), &n, 0, rgb.data(), 0, nullptr);
  out.resize(n);
  return out;
}

// An indexed PNG: one index byte per pixel and an RGB palette of up to 256 entries.
inline Bita pngIndeks(int w, int h, const Bita& indeks, const Bita& paletRgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = static_cast<png_uint_32>(paletRgb.size() / 3);
  png_alloc_size_t n = 0;
  png_image_write_to_memory(&img, nullptr, &n, 0, indeks.data(), 0, paletRgb.data());
  Bita out(n);
  png_image_write_to_memory(&img, out.data(), &n, 0, indeks.data(), 0, paletRgb.data());
  out.resize(n);
  return out;
}

// A baseline JPEG of R G B bytes (or grey bytes when abu), 4:2:0 for colour.
inline Bita jpeg(int w, int h, const Bita& piksel, int mutu, bool abu = false) {
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long n = 0;
  tjCompress2(tj, piksel.data(), w, 0, h, abu ? TJPF_GRAY : TJPF_RGB, &buf, &n,
              abu ? TJSAMP_GRAY : TJSAMP_420, mutu, 0);
  Bita out(buf, buf + n);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

}  // namespace kavra::uji
