/*
 * Replaces a file by writing a uniquely named temporary file beside it, flushing it to disk and
 * renaming it over the target. The target's directory is then synced. Every failure before the
 * rename removes the temporary file and reports strerror text.
 */
#include "dasar/tulis_ganti.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "dasar/format.h"

namespace kavra {
namespace {

// Counts up per call so names stay unique within the process; the process id in the name separates
// processes.
std::atomic<unsigned> nomorSementara{0};

bool tulisSemua(int fd, std::string_view isi) {
  while (!isi.empty()) {
    ssize_t k = ::write(fd, isi.data(), isi.size());
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    isi.remove_prefix(static_cast<std::size_t>(k));
  }
  return true;
}

}  // namespace

Hasil<void> tulisGanti(const std::filesystem::path& jalur, std::string_view isi) {
  std::filesystem::path sementara = jalur;
  sementara += "." + std::to_string(::getpid()) + "." + std::to_string(++nomorSementara) + ".tmp";
  auto galat = [&](int e) {
    return gagal(susunTeks("tidak bisa menulis %s: %s", jalur.string(), std::strerror(e)));
  };
  // O_EXCL makes the open fail if the name already exists, rather than writing into an existing
  // file.
  int fd = ::open(sementara.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return galat(errno);
  int e = 0;
  // errno is cleared so a step that fails without setting it is reported as EIO.
  errno = 0;
  // fchmod sets exactly 0600 whatever the umask took away from the open mode.
  if (::fchmod(fd, 0600) != 0 || !tulisSemua(fd, isi) || ::fsync(fd) != 0) e = errno ? errno : EIO;
  // A close error counts only when no earlier step failed, so the first error is the one reported.
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(sementara.c_str(), jalur.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(sementara.c_str());
    return galat(e);
  }
  // Makes the rename itself survive a crash; a failure here leaves the new file in place.
  int dir = ::open(jalur.parent_path().empty() ? "." : jalur.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace kavra
