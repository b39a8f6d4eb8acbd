// Feeds arbitrary bytes to the input dispatch as one event text, with a backend that posts
// nothing. Decoding and the injection rules must never crash, and the modifier mask may only ever
// hold the four modifier bits.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/masukan.h"
#include "platform/platform.h"
#include "platform/suntik.h"

namespace {

class PlatformKosong : public kavra::PlatformAsli {
 public:
  const kavra::TeksPlatform& teks() const override { return teks_; }
  kavra::DaftarLayarAsli daftarLayar() override { return {{{0, 0, 1280, 720}}, 0}; }
  kavra::MulaiTangkapAsli tangkapMulai(int) override { return {0, true, {0, 0, 1280, 720}}; }
  int tangkapAmbil(std::span<std::uint8_t>, int, int) override { return 0; }
  void tangkapHenti() override {}
  void kirimMouse(const kavra::MouseAsli& e) override {
    if (e.x < 0 || e.x > 1279 || e.y < 0 || e.y > 719) std::abort();
  }
  void kirimRoda(int) override {}
  void kirimKunci(const kavra::KunciAsli&) override {}
  void posisiKursor(double& x, double& y) override { x = y = 0; }
  bool izinLayar() override { return true; }
  bool izinAkses() override { return true; }
  void mintaIzin() override {}

 private:
  kavra::TeksPlatform teks_{"Linux", "", "", "", ""};
};

bool siapkan() {
  kavra::pasangPlatform(std::make_shared<PlatformKosong>());
  kavra::PengaturanSuntik p;
  p.jedaTempel = std::chrono::microseconds(0);
  kavra::aturPengaturanSuntik(std::move(p));
  int w = 0, h = 0;
  kavra::kv_tangkap_mulai(0, w, h);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool siap = siapkan();
  (void)siap;
  kavra::TeksAtom tempel;
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const auto akibat = kavra::suntikKejadian(json, &tempel);
  if (akibat.jenis == kavra::AkibatKejadian::Jenis::TolakFile)
    (void)kavra::teksTolakFile(akibat.id);
  const std::uint64_t semua =
      kavra::kModShift | kavra::kModKontrol | kavra::kModOpsi | kavra::kModPerintah;
  if ((kavra::keadaanSuntik().mask & ~semua) != 0) std::abort();
  return 0;
}
