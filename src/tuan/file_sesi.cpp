// The host file service's entry points for a session; the service itself is UrusFileMac.
#include "berkas/urus_file_mac.h"
#include "tuan/sesi_remote.h"

namespace kavra {

bool SesiRemote::fileSebagaiPengguna(std::string_view peristiwa) {
  std::lock_guard k(fileMu_);
  if (fileSelesai_) return true;  // the session is ending; the command has nothing to act on
  if (!file_) file_ = std::make_shared<UrusFileMac>(keRelay, id, pengaturanBerkas());
  return file_->tangani(peristiwa);
}

void SesiRemote::fileTutup() {
  std::shared_ptr<UrusFileMac> f;
  {
    std::lock_guard k(fileMu_);
    fileSelesai_ = true;
    f = std::move(file_);
    if (f) f->tutup();
  }
}

}  // namespace kavra
