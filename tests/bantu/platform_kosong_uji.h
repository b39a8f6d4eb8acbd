#pragma once
// A backend that posts nothing, for benchmarks and fuzz targets: one 1280 × 720 screen whose
// capture never has a picture, a pointer at the origin and every permission granted. A double
// overrides only what it needs.
#include <cstdint>
#include <span>

#include "platform/platform_asli.h"

namespace kavra {

class PlatformKosongUji : public PlatformAsli {
 public:
  const TeksPlatform& teks() const override { return teks_; }
  DaftarLayarAsli daftarLayar() override { return {{{0, 0, 1280, 720}}, 0}; }
  MulaiTangkapAsli tangkapMulai(int) override { return {0, true, {0, 0, 1280, 720}}; }
  int tangkapAmbil(std::span<std::uint8_t>, int, int) override { return 0; }
  void tangkapHenti() override {}
  void kirimMouse(const MouseAsli&) override {}
  void kirimRoda(int) override {}
  void kirimKunci(const KunciAsli&) override {}
  void posisiKursor(double& x, double& y) override { x = y = 0; }
  bool izinLayar() override { return true; }
  bool izinAkses() override { return true; }
  void mintaIzin() override {}

 private:
  TeksPlatform teks_{"Linux", "", "", "%d", ""};
};

}  // namespace kavra
