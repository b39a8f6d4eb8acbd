/*
 * Looks up quality levels and derives the refinement level from a row. It also labels option texts
 * and parses option text into OpsiMutu's atomic state.
 */
#include "kodek/mutu.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "dasar/teks.h"

namespace kavra {

namespace {

// The decimal number of a text: 0 when it is not one; out of range saturates, so it lands
// outside the table.
std::int64_t angkaDesimal(std::string_view t) {
  // std::from_chars accepts no leading '+', so one is dropped here. "+-5" keeps its '+' and
  // therefore reads as 0.
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  std::int64_t n = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec == std::errc::result_out_of_range) {
    // Saturating by sign keeps an overflowing number outside the table, so
    // "tetap:99999999999999999999" falls back to level 1.
    return t.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
  }
  // Trailing text or a missing number gives 0, so "tetap:x" selects level 0.
  if (ec != std::errc() || p != t.data() + t.size()) return 0;
  return n;
}

}  // namespace

const TingkatMutu& barisMutu(int indeks) {
  if (indeks < 0 || indeks >= kJumlahTingkat) indeks = 1;
  return tingkatMutu[static_cast<std::size_t>(indeks)];
}

TingkatMutu tingkatAkhir(const TingkatMutu& t, int mutu) {
  TingkatMutu a = t;
  a.skala = 100;
  a.diam = mutu;
  a.chromaPenuh = true;
  return a;
}

std::string_view labelOpsi(std::string_view opsi) {
  for (const auto& n : namaOpsi) {
    if (n.opsi == opsi) return n.label;
  }
  return {};
}

void OpsiMutu::baca(std::string_view teks) {
  // Every option requests a full frame, even one that changes nothing.
  penuh_.store(true, std::memory_order_release);
  teks = rapikan(teks);
  // Automatic mode leaves the stored fixed level as it was.
  if (teks.empty() || teks == "otomatis") {
    otomatis_.store(true, std::memory_order_release);
    return;
  }
  constexpr std::string_view awalan = "tetap:";
  int tingkat = 1;
  if (teks.starts_with(awalan)) {
    std::int64_t n = angkaDesimal(teks.substr(awalan.size()));
    tingkat = (n < 0 || n >= kJumlahTingkat) ? 1 : static_cast<int>(n);
  }
  // The level is stored before automatic mode is switched off, so a reader that sees otomatis
  // false also sees the new level.
  tetap_.store(tingkat, std::memory_order_release);
  otomatis_.store(false, std::memory_order_release);
}

}  // namespace kavra
