/*
 * A relay in the middle for tests. mulai listens on a loopback port and starts terimaTerus, which
 * for each program that connects dials the real relay and starts two teruskan tasks, one per
 * direction. Each task reads whole records, passes them through the current ubah_ when one is set,
 * records what goes on and writes it to the other side. mu_ guards ubah_, rekam_, tautan_ and
 * tugas_; henti closes the listener, joins the acceptor, closes every link so the tasks' reads
 * end, then joins the tasks.
 */
#include "bantu/perantara_uji.h"

#include "jaringan/koneksi_tcp.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {

// Both ends of one link; each Penulis is written by only the task of its direction.
struct PerantaraUji::Tautan {
  int nomor = 0;
  std::shared_ptr<KoneksiTcp> program, relay;
  std::unique_ptr<Penulis> keProgram, keRelay;
};

bool PerantaraUji::mulai(std::uint16_t portRelay) {
  portRelay_ = portRelay;
  auto d = PendengarTcp::dengar("127.0.0.1", 0);
  if (!d) return false;
  dengar_ = std::move(*d);
  penerima_ = std::jthread([this] { terimaTerus(); });
  return true;
}

void PerantaraUji::henti() {
  if (dengar_) dengar_->tutup();
  if (penerima_.joinable()) penerima_.join();
  // The links are copied under the lock and closed outside it.
  std::vector<std::shared_ptr<Tautan>> semua;
  {
    std::lock_guard k(mu_);
    semua = tautan_;
  }
  for (auto& t : semua) {
    t->program->tutup();
    t->relay->tutup();
  }
  // The acceptor is already joined here, so no new tasks are added while they are cleared.
  tugas_.clear();  // joins the forwarding tasks
  std::lock_guard k(mu_);
  tautan_.clear();
}

std::string PerantaraUji::alamat() const {
  return "tcp://127.0.0.1:" + std::to_string(dengar_->port());
}

void PerantaraUji::aturUbah(Ubah u) {
  std::lock_guard k(mu_);
  ubah_ = std::move(u);
}

std::vector<BingkaiPerantaraUji> PerantaraUji::rekaman() {
  std::lock_guard k(mu_);
  return rekam_;
}

void PerantaraUji::terimaTerus() {
  // The number counts every accepted connection, including those whose relay could not be reached,
  // so link numbers can skip.
  for (int nomor = 1;; ++nomor) {
    auto c = dengar_->terima();
    if (!c) return;
    auto r = KoneksiTcp::hubungi("127.0.0.1", portRelay_, std::chrono::seconds(5));
    if (!r) {
      (*c)->tutup();
      continue;
    }
    auto t = std::make_shared<Tautan>();
    t->nomor = nomor;
    t->program = *c;
    t->relay = *r;
    t->keProgram = std::make_unique<Penulis>(t->program);
    t->keRelay = std::make_unique<Penulis>(t->relay);
    std::lock_guard k(mu_);
    tautan_.push_back(t);
    tugas_.emplace_back([this, t] { teruskan(t, ArahUji::KeRelay); });
    tugas_.emplace_back([this, t] { teruskan(t, ArahUji::DariRelay); });
  }
}

void PerantaraUji::teruskan(std::shared_ptr<Tautan> t, ArahUji arah) {
  const bool keRelay = arah == ArahUji::KeRelay;
  Pembaca baca(keRelay ? t->program : t->relay);
  Penulis& ke = keRelay ? *t->keRelay : *t->keProgram;
  for (;;) {
    auto p = baca.Baca();
    if (!p) break;
    Ubah u;
    {
      std::lock_guard k(mu_);
      // Copied under the lock so aturUbah can swap it at any time; the copy runs outside the lock.
      u = ubah_;
    }
    std::vector<Pesan> keluar;
    if (u) {
      keluar = u(t->nomor, arah, std::move(*p));
    } else {
      keluar.push_back(std::move(*p));
    }
    bool ok = true;
    for (Pesan& q : keluar) {
      {
        std::lock_guard k(mu_);
        // Recorded before writing, so a record whose write fails still shows in rekaman.
        rekam_.push_back({t->nomor, arah, q});
      }
      // A binary payload goes on as a binary frame (screen frames, and the viewer's file chunks:
      // bytes without text), everything else as JSON.
      const bool biner = q.Jenis == "remote_layar" || (q.Teks.empty() && !q.Bin.empty());
      auto r = biner ? ke.TulisBiner(q.Jenis, q.ID, q.Bin.span()) : ke.Tulis(q);
      // All outputs of one record are tried before a failure ends this direction.
      if (!r) ok = false;
    }
    if (!ok) break;
  }
  // Closing both ends also ends the read of the task running the other direction.
  t->program->tutup();
  t->relay->tutup();
}

}  // namespace kavra
