// Feeds arbitrary bytes as a ZIP archive to the checked unpacker. It must never crash and never
// create anything outside its target folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "berkas/zip_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
  static const fs::path akar =
      fs::temp_directory_path() / ("kavra-fuzz-zip-" + std::to_string(::getpid()));
  fs::create_directories(akar / "tujuan");
  {
    std::ofstream f(akar / "a.zip", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  }
  // Any result is fine; what matters is that nothing lands outside the target folder.
  kavra::abaikan(kavra::bukaZipAman(akar / "a.zip", akar / "tujuan"));
  for (const auto& e : fs::directory_iterator(akar)) {
    const auto nama = e.path().filename();
    if (nama != "tujuan" && nama != "a.zip") std::abort();
  }
  for (const auto& e : fs::recursive_directory_iterator(akar / "tujuan")) {
    if (e.is_symlink()) std::abort();
  }
  fs::remove_all(akar);
  return 0;
}
