/*
 * Formats and writes the screen service's messages to the viewer, reads the display list from the
 * platform and picks capture-failure texts. kirimTeksTuan serializes JSON and passes it to
 * kirimPesanTuan, which ignores the write result.
 */
#include "layar/teks_layar.h"

#include <array>

#include "dasar/format.h"
#include "platform/platform.h"

namespace kavra {

void kirimTeksTuan(Penulis& w, const nlohmann::json& isi) {
  std::string teks;
  try {
    // Compact output. The replace handler substitutes invalid UTF-8 instead of throwing, and any
    // other exception drops the notice.
    teks = isi.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return;
  }
  kirimPesanTuan(w, "teks", teks);
}

void kirimPesanTuan(Penulis& w, const std::string& jenis, const std::string& teks) {
  Pesan p;
  p.Jenis = jenis;
  p.Teks = teks;
  // A broken link fails the next frame write or the reader task, which end the service.
  abaikan(w.Tulis(p));
}

std::vector<MonitorRemote> daftarMonitorTuan() {
  constexpr int kMaks = 16;
  std::array<int, kMaks> lebar{};
  std::array<int, kMaks> tinggi{};
  int utama = 0;
  const int n = kv_daftar_monitor(lebar, tinggi, utama);
  std::vector<MonitorRemote> daftar;
  // Both n and kMaks bound the loop, so a count above 16 cannot index past the arrays, and a
  // negative n gives an empty list.
  for (int i = 0; i < n && i < kMaks; ++i) {
    const auto k = static_cast<std::size_t>(i);
    daftar.push_back({i, lebar[k], tinggi[k], i == utama});
  }
  return daftar;
}

nlohmann::json teksDaftarLayar(const std::vector<MonitorRemote>& daftar, std::int32_t pilih) {
  return {{"jenis", "layar_daftar"}, {"daftar", jsonDaftarMonitor(daftar)}, {"pilih", pilih}};
}

std::string teksGagalTangkap(int kode) {
  const TeksPlatform t = teksPlatform();
  // Code 2 has its own permission text; every other code is formatted into the generic failure
  // text.
  if (kode == 2) return t.izinLayarBelum;
  return susunTeks(t.tangkapGagal, kode);
}

}  // namespace kavra
