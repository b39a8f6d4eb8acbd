/*
 * Decodes a PNG held in memory with libpng, which reads the span through a callback instead of a
 * file. libpng reports errors by calling galatPng, which longjmps back to the setjmp of the phase
 * that is running, so each libpng phase sits in its own small function that then returns false.
 * urai reads the header first and checks the size and the palette. It then sizes the reused
 * buffers and reads the pixels straight into them.
 */
#include "kodek/urai_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace kavra {
namespace {

// Read cursor over the caller's bytes. pos never passes n, because bacaMemori refuses any read
// longer than what is left.
struct SumberMemori {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t pos;
};

void bacaMemori(png_structp png, png_bytep out, png_size_t len) {
  auto* s = static_cast<SumberMemori*>(png_get_io_ptr(png));
  // Because pos ≤ n, the subtraction n - pos cannot wrap. Running short raises a libpng error,
  // which ends in galatPng.
  if (len > s->n - s->pos) png_error(png, "data habis");
  std::memcpy(out, s->p + s->pos, len);
  s->pos += len;
}

// This must not return to libpng: it jumps back to the setjmp of the running phase, which then
// returns false.
[[noreturn]] void galatPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void peringatanPng(png_structp, png_const_charp) {}

// Owns a libpng read struct and its info struct.
struct BacaPng {
  png_structp png = nullptr;
  png_infop info = nullptr;
  BacaPng() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, galatPng, peringatanPng);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~BacaPng() { png_destroy_read_struct(&png, &info, nullptr); }
  BacaPng(const BacaPng&) = delete;
  BacaPng& operator=(const BacaPng&) = delete;
};

// Ancillary chunks that never change the pixels we paint; they are dropped unread.
constexpr png_byte kAbaikan[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0tRNS\0zTXt";

struct Ukuran {
  png_uint_32 w, h;
  int jenis;
};

// Reads the signature and the chunks before the image data. False on any libpng error. No
// object with a destructor may live in this frame (longjmp).
bool bacaKepala(png_structp png, png_infop info, Ukuran* u) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  u->w = png_get_image_width(png, info);
  u->h = png_get_image_height(png, info);
  u->jenis = png_get_color_type(png, info);
  return true;
}

// Sets the conversions, then reads every row into `baris`, whose rows hold `perBaris` bytes.
bool bacaPiksel(png_structp png, png_infop info, bool indeks, png_bytepp baris,
                png_size_t perBaris) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (indeks) {
    png_set_packing(png);
  } else {
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Lets png_read_image make every interlace pass, so each row pointer ends up holding its
  // finished row.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Protects the buffers. After the conversions, a 300-pixel-wide colour image needs 1200 bytes
  // per row, or 300 when indexed and unpacked; any other figure would not fit the rows laid out by
  // urai.
  if (png_get_rowbytes(png, info) != perBaris) return false;
  png_read_image(png, baris);
  return true;
}

// Copies the PLTE palette; false when there is none.
bool ambilPalet(png_structp png, png_infop info, std::array<WarnaRgb, 256>& out, int* n) {
  png_colorp pal = nullptr;
  int jumlah = 0;
  if (png_get_PLTE(png, info, &pal, &jumlah) != PNG_INFO_PLTE || pal == nullptr) return false;
  *n = jumlah < 256 ? jumlah : 256;
  for (int i = 0; i < *n; ++i) out[i] = WarnaRgb{pal[i].red, pal[i].green, pal[i].blue};
  return true;
}

}  // namespace

std::optional<Citra> UraiPng::urai(std::span<const std::uint8_t> isi, int maksLebar,
                                   int maksTinggi) {
  // Rejects data that is not PNG before any libpng struct is created.
  if (isi.size() < 8 || png_sig_cmp(isi.data(), 0, 8) != 0) return std::nullopt;
  BacaPng b;
  if (b.info == nullptr) return std::nullopt;
  SumberMemori sumber{isi.data(), isi.size(), 0};
  png_set_read_fn(b.png, &sumber, bacaMemori);
  // Discards every unknown chunk.
  png_set_keep_unknown_chunks(b.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  // Also discards the listed ancillary chunks. The list is 18 four-letter names, each followed by
  // a terminator, which makes 90 bytes; sizeof / 5 gives 18.
  png_set_keep_unknown_chunks(b.png, PNG_HANDLE_CHUNK_NEVER, kAbaikan, sizeof(kAbaikan) / 5);
  // Makes libpng itself refuse larger header dimensions. The check after bacaKepala repeats this
  // and also rejects zero.
  png_set_user_limits(b.png, static_cast<png_uint_32>(maksLebar),
                      static_cast<png_uint_32>(maksTinggi));
  png_set_chunk_malloc_max(b.png, 1 << 20);
  Ukuran u{};
  if (!bacaKepala(b.png, b.info, &u)) return std::nullopt;
  if (u.w < 1 || u.h < 1 || u.w > static_cast<png_uint_32>(maksLebar) ||
      u.h > static_cast<png_uint_32>(maksTinggi)) {
    return std::nullopt;
  }
  const bool indeks = u.jenis == PNG_COLOR_TYPE_PALETTE;
  int nPalet = 0;
  // A palette image without a PLTE chunk cannot be painted, so it is refused.
  if (indeks && !ambilPalet(b.png, b.info, palet_, &nPalet)) return std::nullopt;
  // Row stride is one byte per pixel when indexed and four otherwise. For example, 300 × 200 in
  // colour needs 1200 × 200 = 240000 bytes.
  const std::size_t jarak = static_cast<std::size_t>(u.w) * (indeks ? 1 : 4);
  const std::size_t perlu = jarak * u.h;
  // The buffers only grow, so a smaller image reuses the memory of the largest one seen.
  if (piksel_.size() < perlu) piksel_.resize(perlu);
  if (baris_.size() < u.h) baris_.resize(u.h);
  for (png_uint_32 i = 0; i < u.h; ++i) baris_[i] = piksel_.data() + jarak * i;
  if (!bacaPiksel(b.png, b.info, indeks, baris_.data(), jarak)) return std::nullopt;
  Citra c;
  c.jenis = indeks ? Citra::Jenis::Indeks : Citra::Jenis::BGRA;
  c.lebar = static_cast<int>(u.w);
  c.tinggi = static_cast<int>(u.h);
  c.data = piksel_.data();
  c.jarak = jarak;
  if (indeks) c.palet = std::span<const WarnaRgb>(palet_.data(), static_cast<std::size_t>(nPalet));
  return c;
}

}  // namespace kavra
