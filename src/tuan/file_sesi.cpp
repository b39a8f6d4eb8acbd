// The host file service's entry points for a session; the work is the session's PekerjaFile.
#include "berkas/pekerja_file.h"
#include "tuan/agen_tuan.h"
#include "tuan/sesi_remote.h"

namespace kavra {

bool SesiRemote::fileSebagaiPengguna(std::string_view peristiwa, std::int64_t idPerintah) {
  std::lock_guard k(fileMu_);
  if (fileSelesai_) return true;  // the session is ending; the command has nothing to act on
  (void)pekerjaFile().serahkan(std::string(peristiwa), idPerintah);
  return true;
}

void SesiRemote::filePotongan(Bita potongan) {
  std::lock_guard k(fileMu_);
  if (fileSelesai_) return;
  (void)pekerjaFile().serahkanPotongan(std::move(potongan));
}

PekerjaFile& SesiRemote::pekerjaFile() {
  if (!file_) {
    file_ = std::make_shared<PekerjaFile>(
        keRelay, id, pengaturanBerkas(), bagi_,
        [this](std::function<void(std::stop_token)> f) { agen_.mulaiTugas(std::move(f)); });
  }
  return *file_;
}

void SesiRemote::fileTutup() {
  std::shared_ptr<PekerjaFile> f;
  {
    std::lock_guard k(fileMu_);
    fileSelesai_ = true;
    f = std::move(file_);
  }
  if (f) f->henti();  // never waits: the worker cleans up on its task, which the agent joins
}

void SesiRemote::fileCatatPapan(std::string_view teks) { bagi_->catatPemberitahuan(teks); }

}  // namespace kavra
