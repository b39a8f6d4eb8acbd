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

std::optional<std::vector<std::filesystem::path>> PapanUji::fileBaca() {
  std::lock_guard l(mu_);
  return file_;
}

void PapanUji::fileAtur(const std::vector<std::filesystem::path>& daftar) {
  std::lock_guard l(mu_);
  ++nomor_;
  teks_.reset();
  // Keep only the non-empty paths, as a file clipboard holds only real entries.
  std::vector<std::filesystem::path> isi;
  for (const auto& p : daftar) {
    if (!p.empty()) isi.push_back(p);
  }
  if (isi.empty()) {
    file_.reset();
  } else {
    file_ = std::move(isi);
  }
}

}  // namespace kavra
