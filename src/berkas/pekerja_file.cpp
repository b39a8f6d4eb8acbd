#include "berkas/pekerja_file.h"

#include <exception>

#include "berkas/teks_file.h"
#include "berkas/urus_file_tuan.h"
#include "dasar/antrian.h"
#include "dasar/log.h"

namespace kavra {

struct PekerjaFile::Inti {
  struct Perintah {
    std::string teks;
    std::int64_t id = 0;
  };
  Inti(std::size_t kapasitas, std::shared_ptr<UrusFileTuan> u_) : q(kapasitas), u(std::move(u_)) {}

  Antrian<Perintah> q;
  const std::shared_ptr<UrusFileTuan> u;
  std::atomic<bool> henti{false};
  std::atomic<bool> selesai{false};

  // The worker's task: commands in order until the end, then the clean-up.
  void jalan(std::stop_token st) {
    std::stop_callback berhenti(st, [this] { hentikan(); });
    while (auto p = q.ambil()) {
      if (henti.load()) break;
      try {
        if (!u->tangani(p->teks)) u->galat(p->id, kFileBelumTersedia);
      } catch (const std::exception& e) {
        catatf("file %d: galat: %s", p->id, e.what());
      }
    }
    try {
      u->tutup();
    } catch (const std::exception& e) {
      catatf("file: galat saat menutup: %s", e.what());
    }
    selesai.store(true);
  }

  // Drops queued commands and tells running fetches to stop. Returns false when already done.
  bool hentikan() {
    if (henti.exchange(true)) return false;
    q.tutup();
    u->hentikanAmbil();
    return true;
  }
};

PekerjaFile::PekerjaFile(std::shared_ptr<Penulis> ke, std::uint64_t idSesi, PengaturanBerkas atur,
                         std::shared_ptr<const BagiPapan> bagi, const LuncurTugas& luncur) {
  const std::size_t kapasitas = std::max<std::size_t>(atur.antrianPerintah, 1);
  inti_ = std::make_shared<Inti>(
      kapasitas,
      std::make_shared<UrusFileTuan>(std::move(ke), idSesi, std::move(atur), std::move(bagi)));
  // The task owns what it works on, so ending the session never waits for a blocked file call.
  auto kerja = [inti = inti_](std::stop_token st) { inti->jalan(st); };
  if (luncur) {
    luncur(kerja);
  } else {
    sendiri_ = std::jthread(kerja);
  }
}

PekerjaFile::~PekerjaFile() { henti(); }

bool PekerjaFile::serahkan(std::string teks, std::int64_t id) {
  if (inti_->henti.load()) return false;
  if (!inti_->q.taruh(Inti::Perintah{std::move(teks), id})) {
    if (inti_->henti.load()) return false;
    inti_->u->galat(id, kLayananSibuk);
  }
  return true;
}

void PekerjaFile::henti() { inti_->hentikan(); }

bool PekerjaFile::selesai() const { return inti_->selesai.load(); }

}  // namespace kavra
