#pragma once
// A private Xvfb for tests and benchmarks: started on a free display found through -displayfd,
// without server resets between clients, and killed when its owner goes.
#include <string>

#include <sys/types.h>

namespace kavra {

// One Xvfb with one screen of `ukuran` ("1280x800x24"). nama() is empty when it did not start.
class XvfbUji {
 public:
  explicit XvfbUji(const std::string& ukuran = "1280x800x24");
  ~XvfbUji();
  XvfbUji(const XvfbUji&) = delete;
  XvfbUji& operator=(const XvfbUji&) = delete;
  const std::string& nama() const { return nama_; }

 private:
  pid_t pid_ = -1;
  std::string nama_;
};

}  // namespace kavra
