#include "platform/uji/papan_uji.h"

namespace kavra {

std::int64_t PapanUji::nomor() {
  std::lock_guard l(mu_);
  return nomor_;
}

std::optional<std::string> PapanUji::baca() {
  std::lock_guard l(mu_);
  return teks_;
}

void PapanUji::atur(const std::string& teks) {
  std::lock_guard l(mu_);
  ++nomor_;
  teks_ = teks;
  file_.reset();
}

std::optional<std::string> PapanUji::fileBaca() {
  std::lock_guard l(mu_);
  return file_;
}

void PapanUji::fileAtur(const std::string& daftar) {
  std::lock_guard l(mu_);
  ++nomor_;
  teks_.reset();
  // Keep only the non-empty lines, as a file clipboard holds only real entries.
  std::string isi;
  std::size_t awal = 0;
  while (awal <= daftar.size()) {
    std::size_t akhir = daftar.find('\n', awal);
    if (akhir == std::string::npos) akhir = daftar.size();
    if (akhir > awal) {
      if (!isi.empty()) isi += '\n';
      isi.append(daftar, awal, akhir - awal);
    }
    awal = akhir + 1;
  }
  if (isi.empty()) {
    file_.reset();
  } else {
    file_ = std::move(isi);
  }
}

}  // namespace kavra
