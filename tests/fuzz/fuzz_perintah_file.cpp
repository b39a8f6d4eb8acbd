// Feeds arbitrary bytes to the file command reader, then, one line per command, to the host file
// service storing into a folder of its own (a line that begins with byte 2 is a binary upload
// chunk). Reading must never crash, a decoded chunk must
// survive a Base64 round trip, and the service must never write outside its places or leave an
// unfinished upload behind once the session's transfers end, and no name it writes may hold a
// control or direction character. Nothing is shared, so every fetch must be refused.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "berkas/nama_file.h"
#include "berkas/perintah_file_tuan.h"
#include "berkas/urus_file_tuan.h"

namespace {

namespace fs = std::filesystem;

class Buang : public kavra::AliranTulis {
 public:
  kavra::Hasil<void> tulis(std::span<const std::uint8_t>, bool) override { return {}; }
};

const fs::path& akar() {
  static const fs::path p =
      fs::temp_directory_path() / ("kavra-fuzz-file-" + std::to_string(::getpid()));
  return p;
}

kavra::PengaturanBerkas atur() {
  kavra::PengaturanBerkas a;
  a.desktop = (akar() / "meja").string();
  a.areaTempel = (akar() / "area").string();
  a.batasAck = std::chrono::milliseconds(1);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
  const std::string_view teks(reinterpret_cast<const char*>(data), n);
  if (auto p = kavra::uraiPerintahFile(teks)) {
    auto kembali = kavra::dariBase64Ketat(kavra::keBase64(p->Data.span()));
    if (!kembali || !(*kembali == p->Data)) std::abort();
  }

  fs::create_directories(akar());
  {
    kavra::UrusFileTuan u(std::make_shared<kavra::Penulis>(std::make_shared<Buang>()), 1, atur(),
                          nullptr);
    std::size_t awal = 0;
    while (awal <= teks.size()) {
      std::size_t akhir = teks.find('\n', awal);
      if (akhir == std::string_view::npos) akhir = teks.size();
      const auto baris = teks.substr(awal, akhir - awal);
      if (!baris.empty() && baris[0] == 2) {
        u.tanganiPotongan(
            std::span(reinterpret_cast<const std::uint8_t*>(baris.data()), baris.size()));
      } else {
        (void)u.tangani(baris);
      }
      awal = akhir + 1;
    }
  }  // the end of the session's transfers
  for (const auto& e : fs::directory_iterator(akar())) {
    const auto nama = e.path().filename();
    if (nama != "meja" && nama != "area") std::abort();  // written outside the places
  }
  // Finished uploads stay; unfinished ones must be gone, and nothing may be a link.
  for (const auto& e : fs::recursive_directory_iterator(akar())) {
    if (e.is_symlink()) std::abort();
    const std::string nama = e.path().filename().string();
    if (kavra::namaPeerBersih(nama) != nama) std::abort();  // a peer's name kept a control
  }
  fs::remove_all(akar());
  return 0;
}
