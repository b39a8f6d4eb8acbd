#pragma once
// Bita: an immutable byte string that shares its storage. A binary frame's payload refers to the
// buffer the frame was read into, so handing it on copies nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kavra {

class Bita {
 public:
  Bita() = default;
  // Takes the whole vector.
  explicit Bita(std::vector<std::uint8_t> v) {
    auto s = std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
    isi_ = std::span(s->data(), s->size());
    simpan_ = std::move(s);
  }
  // A part of a shared buffer.
  Bita(std::shared_ptr<const std::vector<std::uint8_t>> simpan, std::size_t awal, std::size_t n)
      : isi_(simpan->data() + awal, n) {
    simpan_ = std::move(simpan);
  }
  // Bytes kept alive by `simpan`, whatever holds them.
  Bita(std::shared_ptr<const void> simpan, std::span<const std::uint8_t> isi)
      : simpan_(std::move(simpan)), isi_(isi) {}

  static Bita salin(std::span<const std::uint8_t> s) {
    return Bita(std::vector<std::uint8_t>(s.begin(), s.end()));
  }
  static Bita salin(std::string_view s) {
    return Bita(std::vector<std::uint8_t>(s.begin(), s.end()));
  }

  // The first `n` bytes (n <= size()), sharing the storage.
  Bita awalan(std::size_t n) const {
    Bita b = *this;
    b.isi_ = isi_.first(n);
    return b;
  }
  // Write access for the one holder that owns the bytes outright: a frame just read, not yet
  // handed to anyone (decrypted in place). Nobody else may look at the bytes meanwhile.
  std::span<std::uint8_t> ubahDiTempat() const {
    return {const_cast<std::uint8_t*>(isi_.data()), isi_.size()};
  }

  const std::uint8_t* data() const { return isi_.data(); }
  std::size_t size() const { return isi_.size(); }
  bool empty() const { return isi_.empty(); }
  std::span<const std::uint8_t> span() const { return isi_; }
  std::uint8_t operator[](std::size_t i) const { return isi_[i]; }
  auto begin() const { return isi_.begin(); }
  auto end() const { return isi_.end(); }
  bool operator==(const Bita& o) const {
    return isi_.size() == o.isi_.size() && std::equal(isi_.begin(), isi_.end(), o.isi_.begin());
  }

 private:
  std::shared_ptr<const void> simpan_;  // keeps isi_ alive
  std::span<const std::uint8_t> isi_;
};

}  // namespace kavra
