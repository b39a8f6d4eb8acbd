#include "dasar/lingkungan.h"

#include <atomic>
#include <cstdlib>

namespace kavra {

std::string env(const char* nama) {
  const char* v = std::getenv(nama);
  return v ? std::string(v) : std::string();
}

namespace {
// Read during static initialisation, before main runs, so later changes to the environment do
// not move the flag.
std::atomic<bool> bendaUji{!env("REMOTE_KAVRA_DATA").empty()};
}  // namespace

bool modeUji() { return bendaUji.load(); }
void aturModeUji(bool nyala) { bendaUji.store(nyala); }

}  // namespace kavra
