// The viewer window controller's texts: rate label, quality label and monitor menu.
#include "ui/layar.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(LayarTeks, LabelLaju) {
  struct Kasus {
    int kbps;
    const char* teks;
  } kasus[] = {{0, "0 KB/s"},      {1023, "1023 KB/s"}, {1024, "1.0 MB/s"},
               {1536, "1.5 MB/s"}, {2048, "2.0 MB/s"},  {10291, "10.0 MB/s"}};
  for (const auto& k : kasus) EXPECT_EQ(ukuranKB(k.kbps), k.teks) << k.kbps;
}

TEST(LayarTeks, LabelMutu) {
  struct Kasus {
    const char* mutu;
    const char* nama;
    const char* label;
  } kasus[] = {
      {"otomatis", "", "Otomatis"},    {"otomatis", "Normal", "Otomatis (Normal)"},
      {"tetap:0", "", "Tajam"},        {"tetap:2", "Normal", "Hemat"},
      {"tetap:4", "", "Sangat hemat"}, {"tetap:9", "", ""},
  };
  for (const auto& k : kasus) EXPECT_EQ(labelMutu(k.mutu, k.nama), k.label) << k.mutu;
}

TEST(LayarTeks, MenuMonitor) {
  const std::vector<MonitorRemote> dua = {{0, 1920, 1080, true}, {1, 1280, 1024, false}};
  EXPECT_EQ(teksMenuMonitor(dua, -2),
            "Monitor 1  1920×1080 (utama)|0|1\nMonitor 2  1280×1024|1|0\nSemua monitor|-1|0\n");
  EXPECT_EQ(teksMenuMonitor(dua, 1),
            "Monitor 1  1920×1080 (utama)|0|0\nMonitor 2  1280×1024|1|1\nSemua monitor|-1|0\n");
  EXPECT_EQ(teksMenuMonitor(dua, -1),
            "Monitor 1  1920×1080 (utama)|0|0\nMonitor 2  1280×1024|1|0\nSemua monitor|-1|1\n");
  EXPECT_EQ(teksMenuMonitor({{0, 800, 600, true}}, -2), "Monitor 1  800×600 (utama)|0|1\n");
  EXPECT_EQ(teksMenuMonitor({}, -2), "");
}

TEST(LayarTeks, AksiUntukJendelaTakDikenalTidakBerbuatApaPun) {
  goLayarMouse(9999, 1, 1, 1, 0);
  goLayarAksi(9999, "putus");
  goLayarTutup(9999);
  EXPECT_FALSE(adaLayar(9999));
}

}  // namespace
}  // namespace kavra
