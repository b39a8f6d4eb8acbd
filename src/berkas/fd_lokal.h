#pragma once
// FdLokal: the one owner of a file descriptor. Its close reports a result, so a file whose last
// bytes did not reach the disk is never reported as saved. And a write that puts a whole buffer
// to a descriptor.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "dasar/galat.h"

namespace kavra {

class FdLokal {
 public:
  // The system calls behind tutup() and sinkron(); tests replace them to provoke a failure (the
  // replacement must still release the descriptor). Process-wide.
  using FungsiFd = int (*)(int);
  static inline std::atomic<FungsiFd> fungsiTutup{&::close};
  static inline std::atomic<FungsiFd> fungsiSinkron{&::fsync};

  FdLokal() = default;
  explicit FdLokal(int fd) : fd_(fd) {}
  // Closes a descriptor still open; its result is not seen, so every path that keeps what was
  // written calls tutup() first.
  ~FdLokal() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdLokal(FdLokal&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  FdLokal& operator=(FdLokal&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  FdLokal(const FdLokal&) = delete;
  FdLokal& operator=(const FdLokal&) = delete;

  int fd() const { return fd_; }
  bool terbuka() const { return fd_ >= 0; }

  // Flushes the file's data to the disk; the system's text on failure.
  Hasil<void> sinkron() {
    if (fd_ < 0) return gagal(std::strerror(EBADF));
    if (fungsiSinkron.load()(fd_) != 0) return gagal(std::strerror(errno));
    return {};
  }

  // Closes the descriptor now (once; it is released even when close fails). The system's text
  // when close reports an error: what was written may be lost.
  Hasil<void> tutup() {
    if (fd_ < 0) return {};
    const int fd = std::exchange(fd_, -1);
    if (fungsiTutup.load()(fd) != 0 && errno != EINTR) return gagal(std::strerror(errno));
    return {};
  }

 private:
  int fd_ = -1;
};

// Writes all of `b` to `fd`, again after an interruption. False when a write fails or writes
// nothing; how much was written is then unknown.
inline bool tulisSemua(int fd, std::span<const std::uint8_t> b) {
  while (!b.empty()) {
    const auto n = ::write(fd, b.data(), b.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    b = b.subspan(std::size_t(n));
  }
  return true;
}

}  // namespace kavra
