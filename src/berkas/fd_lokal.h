#pragma once
// A file descriptor owned by whoever holds the last reference; closed then.
#include <unistd.h>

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

}  // namespace kavra
