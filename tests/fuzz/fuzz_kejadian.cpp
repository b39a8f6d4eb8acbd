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
#include "platform_kosong_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool siap = kavra::fuzz::siapkanPlatformKosong(true);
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
