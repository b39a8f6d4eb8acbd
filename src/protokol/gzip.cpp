/*
 * Wraps zlib to compress a byte span into one gzip stream and to inflate gzip input, including
 * members that follow one another, into a vector capped at `batas`. kembangGzip holds its z_stream
 * in a unique_ptr with AkhiriInflate so inflateEnd runs on every return, and galatZlib maps zlib
 * codes and messages onto the error texts callers match.
 */
#include "protokol/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "dasar/format.h"

namespace kavra {
namespace {

struct AkhiriInflate {
  void operator()(z_stream* z) const { inflateEnd(z); }
};

Galat galatZlib(int r, const z_stream& z, std::size_t dibaca) {
  if (r == Z_DATA_ERROR && z.msg != nullptr) {
    std::string_view m(z.msg);
    if (m == "incorrect header check" || m == "unknown compression method") {
      return Galat("gzip: invalid header");
    }
    if (m == "incorrect data check" || m == "incorrect length check") {
      return Galat("gzip: invalid checksum");
    }
    return Galat(susunTeks("flate: corrupt input before offset %d", dibaca));
  }
  if (r == Z_BUF_ERROR) return Galat("unexpected EOF");
  return Galat(susunTeks("gzip: %s", z.msg ? z.msg : "galat zlib"));
}

}  // namespace

std::vector<std::uint8_t> kempesGzip(std::span<const std::uint8_t> data, int tingkat) {
  z_stream z{};
  // Window bits 15 + 16 select zlib's gzip wrapper instead of a raw zlib one.
  deflateInit2(&z, tingkat, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> keluar(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = keluar.data();
  z.avail_out = static_cast<uInt>(keluar.size());
  deflate(&z, Z_FINISH);
  keluar.resize(z.total_out);
  deflateEnd(&z);
  return keluar;
}

Hasil<std::vector<std::uint8_t>> kembangGzip(std::span<const std::uint8_t> data,
                                             std::size_t batas) {
  // Under 10 bytes no gzip header fits: empty input fails as "EOF", a short one as "unexpected
  // EOF".
  if (data.size() < 10) return gagal(data.empty() ? "EOF" : "unexpected EOF");
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return gagal("gzip: galat zlib");
  std::unique_ptr<z_stream, AkhiriInflate> pemilik(&z);
  std::vector<std::uint8_t> keluar;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  for (;;) {
    if (keluar.size() >= batas) break;  // cut off at the cap
    std::size_t lama = keluar.size();
    // Each pass adds as much as is already written, at least 16,384 and never past `batas`, so the
    // sizes go 16,384, 32,768, 65,536 and so on.
    std::size_t tambah = std::min<std::size_t>(batas - lama, std::max<std::size_t>(lama, 16384));
    keluar.resize(lama + tambah);
    z.next_out = keluar.data() + lama;
    z.avail_out = static_cast<uInt>(tambah);
    int r = inflate(&z, Z_NO_FLUSH);
    keluar.resize(lama + (tambah - z.avail_out));
    if (r == Z_STREAM_END) {
      // Another member may follow; anything else after the stream is an error.
      if (z.avail_in == 0) break;
      // Remaining input must open another member with the gzip magic bytes; inflateReset then
      // decodes it onto the same output.
      if (z.avail_in < 2 || z.next_in[0] != 0x1f || z.next_in[1] != 0x8b) {
        return gagal("gzip: invalid header");
      }
      inflateReset(&z);
      continue;
    }
    if (r == Z_OK) continue;
    // A buffer error with no input left means the stream was truncated; with the output full it
    // only needs the next, larger pass.
    if (r == Z_BUF_ERROR && z.avail_in == 0) return gagal("unexpected EOF");
    if (r == Z_BUF_ERROR && z.avail_out == 0) continue;
    return gagal(galatZlib(r, z, data.size() - z.avail_in));
  }
  return keluar;
}

}  // namespace kavra
