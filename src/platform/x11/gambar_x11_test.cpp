// Pixel conversion from the server's layout: both byte orders give B G R with the fourth byte
// 255, whatever the padding byte held.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/gambar_x11.h"

namespace kavra {
namespace {

TEST(SalinKeBgra, KeduaUrutanBitaMemberiBgrDenganBitaKeempatPekat) {
  struct Kasus {
    bool msb;
    std::vector<std::uint8_t> asal;
  } kasus[] = {
      {false, {0x11, 0x22, 0x33, 0x00, 0xaa, 0xbb, 0xcc, 0x7f}},  // B G R X
      {true, {0x00, 0x33, 0x22, 0x11, 0x7f, 0xcc, 0xbb, 0xaa}},   // X R G B
  };
  const std::vector<std::uint8_t> harapan = {0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc, 0xff};
  for (const auto& k : kasus) {
    std::vector<std::uint8_t> tujuan(8, 0x5a);
    salinKeBgra(k.asal.data(), tujuan.data(), 2, FormatX11{k.msb});
    EXPECT_EQ(tujuan, harapan) << (k.msb ? "msb" : "lsb");
  }
}

}  // namespace
}  // namespace kavra
