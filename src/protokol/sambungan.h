#pragma once
// Sambungan: a connection whose every read and write has its own time limit, Batas. Writes go
// out in pieces of at most 32,768 bytes, each with a fresh deadline, so a large frame never fails
// for time while every piece moves within Batas.
#include <chrono>
#include <memory>

#include "dasar/koneksi.h"

namespace kavra {

class Sambungan : public Koneksi {
 public:
  static constexpr std::size_t kPotongan = 32768;

  Sambungan(std::shared_ptr<Koneksi> k, std::chrono::nanoseconds batas)
      : k_(std::move(k)), Batas(batas) {}

  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override;
  Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) override;
  void tutup() override { k_->tutup(); }
  std::string alamatLokal() const override { return k_->alamatLokal(); }
  std::string alamatJauh() const override { return k_->alamatJauh(); }
  void aturBatasBaca(Waktu t) override { k_->aturBatasBaca(t); }
  void aturBatasTulis(Waktu t) override { k_->aturBatasTulis(t); }

  const std::shared_ptr<Koneksi>& mentah() const { return k_; }

 private:
  std::shared_ptr<Koneksi> k_;

 public:
  const std::chrono::nanoseconds Batas;
};

}  // namespace kavra
