/*
 * Keeps one process-wide log descriptor guarded by muLog. logBuka swaps a new file in and logTutup
 * drops back to standard error. catat builds the timestamped line before taking the lock, then
 * writes it in full while holding the lock, so lines from different threads never mix.
 */
#include "dasar/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace kavra {
namespace {

std::mutex muLog;
int fdLog = -1;  // guarded by muLog; -1 means standard error

// Retries partial writes and EINTR; on any other error the rest of the line is dropped, so logging
// never reports failure to its caller.
void tulisSemua(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

bool logBuka(const std::string& jalur, long long batasUkuran) {
  int fd = ::open(jalur.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  // The comparison is strict: a file of exactly batasUkuran bytes is kept and appended to, and one
  // byte more is emptied.
  if (::fstat(fd, &st) == 0 && st.st_size > batasUkuran) {
    if (::ftruncate(fd, 0) != 0) {
      // The file stays as it is; appending still works.
    }
  }
  std::lock_guard kunci(muLog);
  // The old descriptor is closed under the lock so no concurrent catat can write to a closed
  // descriptor.
  if (fdLog >= 0) ::close(fdLog);
  fdLog = fd;
  return true;
}

void logTutup() {
  std::lock_guard kunci(muLog);
  if (fdLog >= 0) ::close(fdLog);
  fdLog = -1;
}

void catat(std::string_view teks) {
  std::time_t t = std::time(nullptr);
  std::tm lokal{};
  localtime_r(&t, &lokal);
  char awal[32];
  // The prefix is 20 bytes, for example "2026/12/16 06:34:48 "; strftime returns 0 if it does not
  // fit, leaving only the text.
  std::size_t n = std::strftime(awal, sizeof awal, "%Y/%m/%d %H:%M:%S ", &lokal);
  std::string baris;
  baris.reserve(n + teks.size() + 1);
  baris.append(awal, n);
  baris.append(teks);
  if (teks.empty() || teks.back() != '\n') baris.push_back('\n');
  std::lock_guard kunci(muLog);
  tulisSemua(fdLog >= 0 ? fdLog : STDERR_FILENO, baris.data(), baris.size());
}

}  // namespace kavra
