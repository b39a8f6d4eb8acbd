// The host file service's entry points for a session. Until that service exists no command is
// taken, so the broker answers every file command with its "file_galat".
#include "tuan/sesi_remote.h"

namespace kavra {

bool SesiRemote::fileSebagaiPengguna(std::string_view peristiwa) {
  (void)peristiwa;
  return false;
}

void SesiRemote::fileTutup() {}

}  // namespace kavra
