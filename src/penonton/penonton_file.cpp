// The viewer's file-transfer call points; the work is UrusFilePenonton's.
#include <nlohmann/json.hpp>

#include "berkas/pengaturan_berkas.h"
#include "berkas/urus_file_penonton.h"
#include "dasar/log.h"
#include "penonton/penonton.h"

namespace kavra {

// Creates the file transfer on first use, under tugasMu_. Its callbacks send events through kirim,
// notices through kabarFile and upload chunks through kirimPotongan.
std::shared_ptr<UrusFilePenonton> Penonton::urusFile() {
  std::lock_guard g(tugasMu_);
  if (!file_) {
    file_ = std::make_shared<UrusFilePenonton>(
        [this](const nlohmann::json& j) { kirim(j); },
        [this](const std::string& t) { kabarFile(t); }, pengaturanBerkas(),
        [this](std::span<std::uint8_t> potongan) { return kirimPotongan(potongan); });
    // One created after the message loop ended is closed at once, as fileSelesai would have done.
    if (fileHabis_) file_->tutup();
  }
  return file_;
}

// False both when no session writer is set yet and when the write fails.
bool Penonton::kirimPotongan(std::span<std::uint8_t> potongan) {
  auto ke = keSesi();
  return ke && ke->TulisBinerUbah("remote_input", 0, potongan).has_value();
}

void Penonton::kabarFile(const std::string& teks) {
  catatf("penonton file: %s", teks);
  {
    std::lock_guard k(mu_);
    peringatan_ = teks;
    peringatanJam_ = Jam::now();
  }
  dengar_.ubah();
  ingatkanNanti();  // the notice shows for a while; refresh once it is over
}

// Returns false only for kinds other than "papan_file" and "file_*". For those kinds, text that is
// not a JSON object is still taken and dropped.
bool Penonton::teksFile(std::string_view isi, std::string_view jenis) {
  const bool papanFile = jenis == "papan_file";
  if (!papanFile && !jenis.starts_with("file_")) return false;
  auto j = nlohmann::json::parse(isi, nullptr, false);
  if (!j.is_object()) return true;
  if (!papanFile) {
    urusFile()->teruskan(j);
    return true;
  }
  auto jalur = jalurPapanFile(j);
  // A notice with no usable paths offers nothing.
  if (jalur.empty()) return true;
  // A batch already running drops this list whole; a large one waits for the user's click.
  urusFile()->tawarkanAmbil(
      std::move(jalur), ukuranPapanFile(j), [this](const std::vector<std::filesystem::path>& siap) {
        catatf("penonton: %d file dari komputer itu -> clipboard komputer ini", siap.size());
        // fileSiap is the one listener call that dengar leaves unset when empty, hence the check.
        if (dengar_.fileSiap && !siap.empty()) dengar_.fileSiap(siap);
      });
  return true;
}

void Penonton::potongFile(const Bita& potongan) { urusFile()->potong(potongan.span()); }

void Penonton::kirimFiles(const std::vector<std::filesystem::path>& jalur) {
  if (jalur.empty()) return;
  urusFile()->kirimFiles(jalur);
}

// Unlike hentikanFile, this only closes the transfer (tutup). Setting fileHabis_ makes any later
// urusFile close its new transfer too.
void Penonton::fileSelesai() {
  std::shared_ptr<UrusFilePenonton> f;
  {
    std::lock_guard g(tugasMu_);
    fileHabis_ = true;
    f = file_;
  }
  // The handle is copied under tugasMu_ and used after the lock is released.
  if (f) f->tutup();
}

// Used by the destructor. It stops the transfer (henti) rather than closing it, before the helper
// tasks are joined.
void Penonton::hentikanFile() {
  std::shared_ptr<UrusFilePenonton> f;
  {
    std::lock_guard g(tugasMu_);
    fileHabis_ = true;
    f = file_;
  }
  if (f) f->henti();
}

}  // namespace kavra
