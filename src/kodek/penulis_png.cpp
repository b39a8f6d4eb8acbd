#include "kodek/penulis_png.h"

#include <png.h>

#include <array>
#include <cstdlib>

namespace kavra {

std::unique_ptr<std::vector<std::uint8_t>> KolamPNG::Get() {
  std::lock_guard lk(mu_);
  if (bebas_.empty()) return nullptr;
  auto b = std::move(bebas_.back());
  bebas_.pop_back();
  return b;
}

void KolamPNG::Put(std::unique_ptr<std::vector<std::uint8_t>> b) {
  if (!b) return;
  std::lock_guard lk(mu_);
  bebas_.push_back(std::move(b));
}

PenulisPNG& penulisPNG() {
  static PenulisPNG p;
  return p;
}

PenyanggaPNG::PenyanggaPNG() : b_(penulisPNG().kolam().Get()) {
  if (!b_) b_ = std::make_unique<std::vector<std::uint8_t>>();
}

PenyanggaPNG::~PenyanggaPNG() { penulisPNG().kolam().Put(std::move(b_)); }

namespace {

void tulisKe(png_structp png, png_bytep data, size_t n) {
  auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  v->insert(v->end(), data, data + n);
}

void tanpaPeringatan(png_structp, png_const_charp) {}

// libpng and zlib allocate the same few large blocks for every image. Each thread keeps the
// blocks of its last images (a size header in front of each block) so that a steady stream of
// boxes neither maps fresh memory nor faults it in again.
struct CacheBlok {
  static constexpr std::size_t kKepala = 16;
  std::array<void*, 16> bebas{};
  ~CacheBlok() {
    for (void* b : bebas) std::free(b);
  }
  static std::size_t ukuran(void* b) { return *static_cast<std::size_t*>(b); }
};

thread_local CacheBlok cacheBlok;

png_voidp ambilBlok(png_structp, png_alloc_size_t n) {
  for (void*& b : cacheBlok.bebas) {
    if (b && CacheBlok::ukuran(b) == n) {
      void* p = b;
      b = nullptr;
      return static_cast<char*>(p) + CacheBlok::kKepala;
    }
  }
  void* p = std::malloc(n + CacheBlok::kKepala);
  if (!p) return nullptr;
  *static_cast<std::size_t*>(p) = n;
  return static_cast<char*>(p) + CacheBlok::kKepala;
}

void lepasBlok(png_structp, png_voidp q) {
  if (!q) return;
  void* p = static_cast<char*>(q) - CacheBlok::kKepala;
  for (void*& b : cacheBlok.bebas) {
    if (!b) {
      b = p;
      return;
    }
  }
  std::free(p);
}

int kedalamanBit(int n) { return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8; }

// Runs libpng on `png`; only trivially destructible values live in this frame because libpng
// reports errors by longjmp. Returns false on a libpng error.
bool tulisMentah(png_structp png, png_infop info, std::vector<std::uint8_t>* keluar,
                 const std::uint8_t* indeks, int lebar, int tinggi, const png_color* palet, int n) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, keluar, tulisKe, nullptr);
  // Boxes are small and sent at once: the best compression costs little time here.
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(lebar), static_cast<png_uint_32>(tinggi),
               kedalamanBit(n), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palet, n);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < tinggi; ++y) {
    png_write_row(png, indeks + static_cast<std::size_t>(y) * static_cast<std::size_t>(lebar));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Hasil<std::vector<std::uint8_t>> PenulisPNG::tulis(const std::uint8_t* indeks, int lebar,
                                                   int tinggi, const std::uint8_t* paletRGB,
                                                   int n) {
  jumlah_.fetch_add(1, std::memory_order_relaxed);
  if (lebar <= 0 || tinggi <= 0 || n < 1 || n > 256) return gagal("png: ukuran tidak sah");
  png_color palet[256];
  for (int i = 0; i < n; ++i) {
    palet[i] = {paletRGB[3 * i], paletRGB[3 * i + 1], paletRGB[3 * i + 2]};
  }
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                              tanpaPeringatan, nullptr, ambilBlok, lepasBlok);
  if (!png) return gagal("png: tidak bisa dibuat");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return gagal("png: tidak bisa dibuat");
  }
  PenyanggaPNG buf;
  buf->clear();
  bool ok = tulisMentah(png, info, &*buf, indeks, lebar, tinggi, palet, n);
  png_destroy_write_struct(&png, &info);
  if (!ok) return gagal("png: gagal menulis");
  return std::vector<std::uint8_t>(buf->begin(), buf->end());
}

}  // namespace kavra
