/*
 * Wraps one TurboJPEG decompressor handle that decodes a payload into a reused BGRA buffer after
 * checking the header's size against the caller's limits. The returned Citra points into that
 * buffer, so a later call may overwrite or move it.
 */
#include "kodek/urai_jpeg.h"

#include <turbojpeg.h>

namespace kavra {

UraiJpeg::UraiJpeg() : tj_(tjInitDecompress()) {}

UraiJpeg::~UraiJpeg() {
  if (tj_ != nullptr) tjDestroy(static_cast<tjhandle>(tj_));
}

std::optional<Citra> UraiJpeg::urai(std::span<const std::uint8_t> isi, int maksLebar,
                                    int maksTinggi) {
  // A failed init leaves tj_ null, so every call fails; the size check keeps the length within the
  // library's unsigned long.
  if (tj_ == nullptr || isi.empty() || isi.size() > 0xFFFFFFFFu) return std::nullopt;
  auto* tj = static_cast<tjhandle>(tj_);
  int w = 0, h = 0, sub = 0, ruang = 0;
  const auto n = static_cast<unsigned long>(isi.size());
  if (tjDecompressHeader3(tj, isi.data(), n, &w, &h, &sub, &ruang) != 0) return std::nullopt;
  if (w < 1 || h < 1 || w > maksLebar || h > maksTinggi) return std::nullopt;
  const std::size_t jarak = static_cast<std::size_t>(w) * 4;
  const std::size_t perlu = jarak * static_cast<std::size_t>(h);
  if (piksel_.size() < perlu) piksel_.resize(perlu);
  // Nearest chroma samples (no smoothing), progressive scans capped, any warning is a failure.
  const int bendera = TJFLAG_FASTUPSAMPLE | TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING;
  if (tjDecompress2(tj, isi.data(), n, piksel_.data(), w, static_cast<int>(jarak), h, TJPF_BGRA,
                    bendera) != 0) {
    return std::nullopt;
  }
  Citra c;
  c.jenis = Citra::Jenis::BGRA;
  c.lebar = w;
  c.tinggi = h;
  c.data = piksel_.data();
  c.jarak = jarak;
  return c;
}

}  // namespace kavra
