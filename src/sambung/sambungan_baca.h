#pragma once
// sambunganBaca: the message connection of an upgraded relay link. Reads first hand out the
// bytes that arrived behind the upgrade response, then go to the wrapped connection; writes,
// closing, deadlines and addresses go straight to it.
#include <memory>
#include <vector>

#include "dasar/koneksi.h"

namespace kavra {

class SambunganBaca : public Koneksi {
 public:
  SambunganBaca(std::shared_ptr<Koneksi> k, std::vector<std::uint8_t> sisa)
      : k_(std::move(k)), sisa_(std::move(sisa)) {}

  // One task reads at a time (the buffered bytes are not guarded).
  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override;
  Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) override {
    return k_->tulis(data, lanjut);
  }
  void tutup() override { k_->tutup(); }
  std::string alamatLokal() const override { return k_->alamatLokal(); }
  std::string alamatJauh() const override { return k_->alamatJauh(); }
  void aturBatasBaca(Waktu t) override { k_->aturBatasBaca(t); }
  void aturBatasTulis(Waktu t) override { k_->aturBatasTulis(t); }

  const std::shared_ptr<Koneksi>& dalam() const { return k_; }

 private:
  std::shared_ptr<Koneksi> k_;
  std::vector<std::uint8_t> sisa_;
  std::size_t posisi_ = 0;
};

}  // namespace kavra
