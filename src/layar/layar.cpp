/*
 * Holds process-wide screen settings behind a mutex and runs one session by building a
 * LayananLayar over the link and calling its layani, turning any exception into a failed result.
 */
#include "layar/layar.h"

#include <exception>
#include <mutex>

#include "layar/layanan_layar.h"

namespace kavra {
namespace {

std::mutex gMuAtur;
PengaturanLayar& aturProses() {
  static PengaturanLayar atur;
  return atur;
}

}  // namespace

void aturPengaturanLayar(PengaturanLayar p) {
  std::lock_guard l(gMuAtur);
  aturProses() = std::move(p);
}

PengaturanLayar pengaturanLayar() {
  std::lock_guard l(gMuAtur);
  // Returns by value, so callers get a snapshot taken under the lock that later settings changes
  // cannot alter.
  return aturProses();
}

Hasil<void> layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci,
                        const std::string& opsi) {
  // The settings are read once here; changes made while the session runs do not reach it.
  return layarLayani(std::move(link), kunci, opsi, pengaturanLayar());
}

Hasil<void> layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci,
                        const std::string& opsi, const PengaturanLayar& atur) {
  // A null link fails at once, before any service is constructed.
  if (!link) return gagal("tidak ada sambungan");
  try {
    LayananLayar layanan(std::move(link), atur);
    return layanan.layani(kunci, opsi);
  } catch (const std::exception& e) {
    return gagal(e.what());
  } catch (...) {
    return gagal("galat tak dikenal");
  }
}

}  // namespace kavra
