// Feeds arbitrary bytes as a ZIP archive to the checked unpacker. It must never crash, never
// create anything outside its target folder, never write a name holding a control or direction
// character and never write past its bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "berkas/nama_file.h"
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
  kavra::BatasBuka batas;
  batas.maksTotal = 1 << 20;
  batas.maksEntri = 1000;
  batas.rasioDari = 64 << 10;
  kavra::abaikan(kavra::bukaZipAman(akar / "a.zip", akar / "tujuan", batas));
  for (const auto& e : fs::directory_iterator(akar)) {
    const auto nama = e.path().filename();
    if (nama != "tujuan" && nama != "a.zip") std::abort();
  }
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(akar / "tujuan")) {
    if (e.is_symlink()) std::abort();
    const std::string nama = e.path().filename().string();
    if (kavra::namaPeerBersih(nama) != nama) std::abort();
    if (e.is_regular_file()) total += e.file_size();
  }
  if (total > std::uintmax_t(batas.maksTotal)) std::abort();
  fs::remove_all(akar);
  return 0;
}
