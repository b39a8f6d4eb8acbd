/*
 * Reads and writes PNG files through libpng's simplified API; Citra owns the png_image so libpng's
 * state is freed on every return path. bacaPng checks the header's size before allocating and has
 * libpng convert any PNG to B G R A, while tulisPng repacks B G R A into packed RGB before
 * writing.
 */
#include "berkas_png.h"

#include <png.h>

#include "dasar/format.h"

namespace kavra {
namespace {

// Owns a simplified-API image; frees libpng's state on every exit.
struct Citra {
  png_image img{};
  // The version field must be set before any simplified-API call.
  Citra() { img.version = PNG_IMAGE_VERSION; }
  ~Citra() { png_image_free(&img); }
  Citra(const Citra&) = delete;
  Citra& operator=(const Citra&) = delete;
};

}  // namespace

Hasil<GambarBerkas> bacaPng(const std::string& jalur) {
  Citra c;
  if (png_image_begin_read_from_file(&c.img, jalur.c_str()) == 0) {
    return gagal(susunTeks("%s: bukan PNG yang bisa dibaca (%s)", jalur, c.img.message));
  }
  // Checked before allocating, so the buffer is at most 16384 x 16384 x 4 bytes.
  if (c.img.width < 1 || c.img.height < 1 || c.img.width > 16384 || c.img.height > 16384) {
    return gagal(susunTeks("%s: ukuran %dx%d di luar 1..16384", jalur, c.img.width, c.img.height));
  }
  // Asking for BGRA makes libpng convert every colour type and add alpha where the file has none.
  c.img.format = PNG_FORMAT_BGRA;
  GambarBerkas g;
  g.lebar = static_cast<int>(c.img.width);
  g.tinggi = static_cast<int>(c.img.height);
  // A row stride of 0 in the finish call means packed rows of 4 bytes per pixel.
  g.piksel.resize(PNG_IMAGE_SIZE(c.img));
  if (png_image_finish_read(&c.img, nullptr, g.piksel.data(), 0, nullptr) == 0) {
    return gagal(susunTeks("%s: PNG rusak (%s)", jalur, c.img.message));
  }
  // Overwrites byte 3 of every pixel, so any transparency is discarded.
  for (std::size_t i = 3; i < g.piksel.size(); i += 4) g.piksel[i] = 255;
  return g;
}

Hasil<void> tulisPng(const std::string& jalur, int lebar, int tinggi,
                     const std::vector<std::uint8_t>& piksel) {
  // piksel must hold at least lebar x tinggi x 4 bytes; pixel B,G,R,A at i = 4 becomes R,G,B at j
  // = 3.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(lebar) * tinggi * 3);
  for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
    rgb[j] = piksel[i + 2];
    rgb[j + 1] = piksel[i + 1];
    rgb[j + 2] = piksel[i];
  }
  Citra c;
  c.img.width = static_cast<png_uint_32>(lebar);
  c.img.height = static_cast<png_uint_32>(tinggi);
  c.img.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&c.img, jalur.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    return gagal(susunTeks("%s: gagal menulis PNG (%s)", jalur, c.img.message));
  }
  return {};
}

}  // namespace kavra
