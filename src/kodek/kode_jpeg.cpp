/*
 * Compresses BGRA, RGBA or grey pixels into JPEG bytes through TurboJPEG, using a compressor and
 * output buffer that penulisJpeg creates once per thread on first use. kodeJpeg sizes that buffer
 * to TurboJPEG's worst case, compresses into it without reallocation and copies out the result, so
 * the thread's next call reuses the buffer. kodeJpegKotak either points kodeJpeg straight at a box
 * of a 4-byte-per-pixel picture, or first scales or greys the box into the thread's GambarKecil.
 */
#include "kodek/kode_jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>

#include "dasar/format.h"
#include "kodek/ambil_gambar.h"

namespace kavra {

namespace {

// The calling thread's compressor and its output buffer, released when the thread ends.
struct PenulisJpeg {
  tjhandle tj = nullptr;
  unsigned char* buf = nullptr;
  // Byte size of buf; it only grows, so a later smaller image reuses the larger buffer.
  unsigned long kapasitas = 0;
  GambarKecil kecil;

  PenulisJpeg() : tj(tjInitCompress()) {}
  ~PenulisJpeg() {
    if (buf) tjFree(buf);
    if (tj) tjDestroy(tj);
  }
  PenulisJpeg(const PenulisJpeg&) = delete;
  PenulisJpeg& operator=(const PenulisJpeg&) = delete;
};

std::atomic<std::uint64_t> jumlahJpeg_{0};

PenulisJpeg& penulisJpeg() {
  thread_local PenulisJpeg p;
  return p;
}

}  // namespace

std::uint64_t jumlahJpeg() { return jumlahJpeg_.load(std::memory_order_relaxed); }

Hasil<std::vector<std::uint8_t>> kodeJpeg(const std::uint8_t* piksel, int lebar, int tinggi,
                                          int pitch, FormatPiksel format, int mutu,
                                          bool chromaPenuh) {
  // Counted before any check, so calls that fail are counted too.
  jumlahJpeg_.fetch_add(1, std::memory_order_relaxed);
  PenulisJpeg& p = penulisJpeg();
  if (!p.tj) return gagal("jpeg: tidak bisa dibuat");
  if (lebar <= 0 || tinggi <= 0) return gagal("jpeg: ukuran tidak sah");
  int pf = format == FormatPiksel::Bgra   ? TJPF_BGRA
           : format == FormatPiksel::Rgba ? TJPF_RGBA
                                          : TJPF_GRAY;
  int samp = format == FormatPiksel::Abu ? TJSAMP_GRAY : chromaPenuh ? TJSAMP_444 : TJSAMP_420;
  // tjBufSize gives the worst-case compressed size, which TJFLAG_NOREALLOC below depends on.
  unsigned long perlu = tjBufSize(lebar, tinggi, samp);
  if (perlu > p.kapasitas) {
    if (p.buf) tjFree(p.buf);
    p.buf = tjAlloc(static_cast<int>(perlu));
    p.kapasitas = p.buf ? perlu : 0;
    if (!p.buf) return gagal("jpeg: memori habis");
  }
  // Goes in as the buffer size and comes back as the length of the compressed image.
  unsigned long ukuran = p.kapasitas;
  if (tjCompress2(p.tj, piksel, lebar, pitch, tinggi, pf, &p.buf, &ukuran, samp,
                  std::clamp(mutu, 1, 100), TJFLAG_NOREALLOC) != 0) {
    return gagal(susunTeks("jpeg: %s", tjGetErrorStr2(p.tj)));
  }
  return std::vector<std::uint8_t>(p.buf, p.buf + ukuran);
}

Hasil<std::vector<std::uint8_t>> kodeJpegKotak(std::span<const std::uint8_t> gambar, int lebar,
                                               Kotak r, int skala, int mutu, bool abu,
                                               bool chromaPenuh) {
  if (r.kosong()) return gagal("jpeg: kotak kosong");
  if (skala >= 100 && !abu) {
    const std::uint8_t* awal =
        gambar.data() + (static_cast<std::size_t>(r.atas) * lebar + r.kiri) * 4;
    return kodeJpeg(awal, r.lebar(), r.tinggi(), lebar * 4, FormatPiksel::Bgra, mutu, chromaPenuh);
  }
  GambarKecil& k = penulisJpeg().kecil;
  ambilGambar(gambar, lebar, r, std::max(skala, 1), abu, k);
  return kodeJpeg(k.piksel.data(), k.lebar, k.tinggi, k.lebar * (abu ? 1 : 4),
                  abu ? FormatPiksel::Abu : FormatPiksel::Rgba, mutu, chromaPenuh);
}

}  // namespace kavra
