#pragma once
// A file descriptor owned by whoever holds the last reference; closed then. And a write that
// puts a whole buffer to a descriptor.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavra {

struct FdLokal {
  int fd = -1;
  explicit FdLokal(int f) : fd(f) {}
  ~FdLokal() {
    if (fd >= 0) ::close(fd);
  }
  FdLokal(const FdLokal&) = delete;
  FdLokal& operator=(const FdLokal&) = delete;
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
