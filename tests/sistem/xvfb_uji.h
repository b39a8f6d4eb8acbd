#pragma once
// Private Xvfb servers for test programs: started on a free display found through -displayfd,
// killed when their owner goes.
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

// The display name (":N") of this process's shared Xvfb, started on first use (1280 × 800,
// 24-bit). Fails the calling test with a clear message, returning "", when Xvfb cannot be
// started.
std::string tampilanUji();

}  // namespace kavra
