/*
 * Keeps the application ID in id.txt inside the data folder. idAplikasi reads and checks the file
 * under a mutex. When the content is missing or malformed, it writes a fresh random ID through
 * tulisId.
 */
#include "dasar/id_aplikasi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "dasar/acak.h"
#include "dasar/folder_data.h"
#include "dasar/teks.h"

namespace kavra {
namespace {

void tulisId(const std::string& jalur, const std::string& isi) {
  // O_TRUNC removes any malformed content. The 0600 mode only applies when the file is created, so
  // fchmod also tightens a file that already existed.
  int fd = ::open(jalur.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  const char* p = isi.data();
  std::size_t n = isi.size();
  // write may store fewer bytes than asked, so the loop resumes from where it stopped. On an error
  // it quits, leaving a short file that polaIdAplikasi rejects on the next read.
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k <= 0) break;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  ::close(fd);
}

// Serialises the first creation, so two tasks starting at once agree on one ID.
std::mutex muId;

}  // namespace

bool polaIdAplikasi(std::string_view t) {
  if (t.size() != 20) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string idAplikasi() {
  // folderData() runs outside the lock, so the folder is looked up and created on every call.
  std::string jalur = (std::filesystem::path(folderData()) / "id.txt").string();
  std::lock_guard kunci(muId);
  std::ifstream f(jalur, std::ios::binary);
  if (f) {
    std::stringstream isi;
    isi << f.rdbuf();
    std::string t = isi.str();
    // The pattern is checked on the content after rapikan. The tests show surrounding spaces and
    // line ends are accepted, while upper-case digits are not.
    if (auto p = rapikan(t); polaIdAplikasi(p)) return "KAVR!" + std::string(p);
  }
  // The tests confirm this yields 20 hexadecimal digits.
  std::string baru = acakHeks(10);
  tulisId(jalur, baru);
  return "KAVR!" + baru;
}

}  // namespace kavra
