#pragma once
// JPEG payload decoder for the canvas (TurboJPEG). Owns its decompressor and a scratch buffer
// that grows to the largest image seen and is reused, so steady decoding allocates nothing of
// its own. One task at a time.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kodek/citra.h"

namespace kavra {

class UraiJpeg {
 public:
  UraiJpeg();
  ~UraiJpeg();
  UraiJpeg(const UraiJpeg&) = delete;
  UraiJpeg& operator=(const UraiJpeg&) = delete;

  // Decodes a colour or grey JPEG into B G R A pixels (alpha 255). Returns none when the data
  // does not decode cleanly or the image is wider than `maksLebar` or taller than `maksTinggi`;
  // the size is checked from the header before anything is decoded or allocated. The result
  // points into this object and is valid until the next call.
  std::optional<Citra> urai(std::span<const std::uint8_t> isi, int maksLebar, int maksTinggi);

 private:
  void* tj_ = nullptr;
  std::vector<std::uint8_t> piksel_;
};

}  // namespace kavra
