#include "berkas/pekerja_file.h"

#include <exception>
#include <mutex>
#include <vector>

#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "berkas/urus_file_tuan.h"
#include "dasar/antrian.h"
#include "dasar/log.h"

namespace kavra {

struct PekerjaFile::Inti {
  struct Perintah {
    std::string teks;
    std::int64_t id = 0;
    Bita potongan;  // a binary upload chunk instead of a command when not empty
  };
  Inti(std::size_t kapasitas, std::shared_ptr<UrusFileTuan> u_) : q(kapasitas), u(std::move(u_)) {}

  Antrian<Perintah> q;
  const std::shared_ptr<UrusFileTuan> u;
  std::atomic<bool> henti{false};
  std::atomic<bool> selesai{false};
  // Uploads one of whose chunks found the queue full: they cannot finish whole, so the worker
  // abandons them before it handles anything queued after that chunk.
  std::mutex hilangMu;
  std::vector<std::int64_t> hilang;

  void buangHilang() {
    std::vector<std::int64_t> ids;
    {
      std::lock_guard k(hilangMu);
      ids.swap(hilang);
    }
    for (auto id : ids) u->buangUnggah(id);
  }

  // The worker's task: commands in order until the end, then the clean-up.
  void jalan(std::stop_token st) {
    std::stop_callback berhenti(st, [this] { hentikan(); });
    while (auto p = q.ambil()) {
      if (henti.load()) break;
      try {
        buangHilang();
        if (!p->potongan.empty()) {
          u->tanganiPotongan(p->potongan.span());
        } else if (!u->tangani(p->teks)) {
          u->galat(p->id, kFileBelumTersedia);
        }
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

bool PekerjaFile::serahkanPotongan(Bita payload) {
  if (inti_->henti.load()) return false;
  const auto c = bacaPotongan(payload.span());
  const std::int64_t id = c ? c->id : 0;
  if (!inti_->q.taruh(Inti::Perintah{{}, id, std::move(payload)})) {
    if (inti_->henti.load()) return false;
    if (!c) return true;
    {
      std::lock_guard k(inti_->hilangMu);
      inti_->hilang.push_back(id);
    }
    inti_->u->galat(id, kLayananSibuk);
  }
  return true;
}

void PekerjaFile::henti() { inti_->hentikan(); }

bool PekerjaFile::selesai() const { return inti_->selesai.load(); }

}  // namespace kavra
