// Fuzzes the input event reader with deep nesting: the input (after one control byte) is placed
// inside a chosen depth of arrays under an unknown key of a key-press event. An event nested past
// the limit must be dropped before anything is injected, and releasing everything held must
// always leave an empty modifier mask.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/kejadian_tuan.h"
#include "platform/masukan.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform_kosong_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool siap = kavra::fuzz::siapkanPlatformKosong(false);
  (void)siap;
  if (size < 1) return 0;
  const std::size_t dalam = data[0] % 32;
  const std::string isi(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string json = R"({"t":"k","k":16,"u":false,"z":)" + std::string(dalam, '[') + isi +
                           std::string(dalam, ']') + "}";
  const auto akibat = kavra::suntikKejadian(json);
  // The arrays open before the fuzzed bytes are read: past the limit nothing may get through.
  if (dalam + 1 > kavra::kDalamKejadianMaks &&
      akibat.jenis != kavra::AkibatKejadian::Jenis::Dibuang) {
    std::abort();
  }
  kavra::abaikan(kavra::bacaKepalaKejadian(json));  // any result is fine; only a fault counts
  (void)kavra::suntikKejadian(isi);
  kavra::lepasSemuaDitekan();
  if (kavra::keadaanSuntik().mask != 0 || !kavra::keadaanSuntik().kunciTurun.empty()) std::abort();
  return 0;
}
