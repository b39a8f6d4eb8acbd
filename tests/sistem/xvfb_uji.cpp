/*
 * A function-local static starts one Xvfb on first call; later calls reuse it.
 */
#include "xvfb_uji.h"

#include <gtest/gtest.h>

namespace kavra {

std::string tampilanUji() {
  static XvfbUji x;
  if (x.nama().empty()) {
    ADD_FAILURE() << "Xvfb could not be started: install the xvfb package (test.sh does)";
  }
  return x.nama();
}

}  // namespace kavra
