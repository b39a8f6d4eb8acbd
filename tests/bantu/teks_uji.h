#pragma once
// Text builders for tests.
#include <string>
#include <string_view>

namespace kavra {

// `s` written `n` times in a row.
inline std::string ulang(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace kavra
