#include "ui/layar.h"

#include <atomic>
#include <cstdio>
#include <list>
#include <stop_token>
#include <thread>

#include "berkas/urus_file_penonton.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "kodek/mutu.h"
#include "penonton/penonton.h"
#include "platform/platform.h"
#include "sandi/saluran_sandi.h"
#include "ui/pengaturan_ui.h"

namespace kavra {

// One open (or closed, not yet let go) viewer window and what was last handed to it.
struct PengendaliLayar::Jendela {
  int id = 0;
  std::shared_ptr<Penonton> p;
  std::mutex mu;  // serialises refreshes of this window
  bool adaInfo = false;
  InfoLayar infoLalu;
  bool adaMenu = false;
  std::vector<PilihanMonitor> menuLalu;
  std::atomic<bool> loopSelesai{false};
  std::jthread loop;  // the message loop; after `p`, so it is joined before the session goes
};

// Tasks with a stop token, each on a thread of its own; finished ones are joined when the next
// starts, and hentikan() stops and joins all of them.
std::string ukuranKB(int kbps) {
  if (kbps < 1024) return susunTeks("%d KB/s", kbps);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB/s", kbps / 1024.0);
  return buf;
}

std::string labelMutu(std::string_view mutu, std::string_view mutuNama) {
  if (mutu == "otomatis" && !mutuNama.empty()) {
    return "Otomatis (" + std::string(mutuNama) + ")";
  }
  return std::string(labelOpsi(mutu));
}

std::vector<PilihanMonitor> menuMonitor(const std::vector<MonitorRemote>& daftar, int pilih) {
  std::vector<PilihanMonitor> menu;
  for (const MonitorRemote& m : daftar) {
    std::string label = susunTeks("Monitor %d  %d×%d", m.No + 1, m.W, m.H);
    if (m.Utama) label += " (utama)";
    menu.push_back({std::move(label), m.No, pilih == m.No || (pilih == -2 && m.Utama)});
  }
  if (daftar.size() > 1) menu.push_back({"Semua monitor", -1, pilih == -1});
  return menu;
}

namespace {

// What the toolbar and the waiting text say about the end-to-end encryption.
void isiSandi(InfoLayar& info, const CuplikanPenonton& c) {
  if (c.sandi == 1) {
    info.info += " · kode pemeriksa " + c.periksa;
    info.teksSandi = "Kode pemeriksa " + c.periksa + ": harus sama dengan di layar komputer itu";
    if (c.kunciBerubah) {
      info.info += " · ⚠ " + std::string(kKunciBerubah);
      info.teksSandi = "⚠ " + std::string(kKunciBerubah) + ". " + info.teksSandi;
      info.sandiAwas = true;
    }
  } else if (c.sandi == 2) {
    info.info += " · " + std::string(kTanpaSandi);
    info.teksSandi = "⚠ Sesi ini " + std::string(kTanpaSandi);
    info.sandiAwas = true;
  }
}

}  // namespace

PengendaliLayar::PengendaliLayar(std::function<void()> sesiBerakhir)
    : sesiBerakhir_(sesiBerakhir ? std::move(sesiBerakhir) : [] {}) {}

PengendaliLayar::~PengendaliLayar() {
  std::vector<std::shared_ptr<Jendela>> semua;
  {
    std::lock_guard k(mu_);
    henti_ = true;  // no call reaches a window from now on
    for (auto& [n, j] : isi_) semua.push_back(j);
    isi_.clear();
    for (auto& j : usai_) semua.push_back(j);
    usai_.clear();
  }
  // The remote hears the end; the closed link ends a loop blocked on a read, and with it the
  // session's file transfers, which the file sends below wait on.
  for (auto& j : semua) {
    j->p->tutup();
    j->p->putuskan();
  }
  tugas_.henti();
  for (auto& j : semua) {
    if (j->loop.joinable()) j->loop.join();
  }
  // A session's helper task may still be inside a call on its window: the session must not be
  // let go there, so wait until every such call is over.
  std::unique_lock k(mu_);
  cv_.wait(k, [&] {
    for (auto& j : semua) {
      if (j.use_count() > 1) return false;
    }
    return true;
  });
  k.unlock();
  semua.clear();
}

template <class F>
void PengendaliLayar::denganJendela(int n, F f) {
  std::shared_ptr<Jendela> j;
  {
    std::lock_guard k(mu_);
    if (henti_) return;
    auto it = isi_.find(n);
    if (it == isi_.end()) return;
    j = it->second;
  }
  struct Lepas {
    PengendaliLayar* k;
    std::shared_ptr<Jendela>& j;
    ~Lepas() {
      {
        std::lock_guard g(k->mu_);
        j.reset();  // never the last reference: the table or the closed list holds one
      }
      k->cv_.notify_all();
    }
  } lepas{this, j};
  f(*j);
}

int PengendaliLayar::buka(std::shared_ptr<Penonton> p) {
  bersihkan();
  auto j = std::make_shared<Jendela>();
  j->p = std::move(p);
  int n;
  {
    std::lock_guard k(mu_);
    n = j->id = ++terakhir_;
    isi_[n] = j;
  }
  kv_layar_buka(n, j->p->nama() + " — Vevize Kavra");
  // The listener finds the window by number, so a closed window's late calls do nothing and
  // the session holds no reference to its window.
  PendengarPenonton d;
  d.ubah = [this, n] { segarkan(n); };
  d.akhir = [this, n](const std::string&) { sesiSelesai(n); };
  d.kursor = [n](const std::string& nama) { kv_layar_kursor(n, nama); };
  d.papan = [](const std::string& teks) { kv_papan_atur(teks); };
  d.fileSiap = [](const std::vector<std::filesystem::path>& jalur) { kv_papan_file_atur(jalur); };
  j->p->dengar(std::move(d));
  Jendela* jj = j.get();  // the loop is a member of the record, so the record outlives it
  j->loop = std::jthread([jj] {
    try {
      jj->p->jalankan();
    } catch (const std::exception& e) {
      catatf("ui: galat: %s", e.what());
    }
    jj->loopSelesai = true;
  });
  return n;
}

void PengendaliLayar::segarkan(int n) {
  denganJendela(n, [this](Jendela& j) { segarkanJendela(j); });
}

bool PengendaliLayar::ada(int n) const {
  std::lock_guard k(mu_);
  return isi_.contains(n);
}

void PengendaliLayar::segarkanJendela(Jendela& j) {
  const PengaturanUI atur = pengaturanUI();
  std::lock_guard k(j.mu);
  Penonton& p = *j.p;
  if (auto g = p.ambilGambarBaru()) kv_layar_bingkai(j.id, std::move(g));
  const CuplikanPenonton c = p.cuplikan();
  const bool habis = !c.selesai.empty();
  InfoLayar info;
  info.info = p.nama();
  if (!p.osTujuan().empty()) info.info += " · " + p.osTujuan();
  isiSandi(info, c);
  if (c.dapat) {
    info.info += susunTeks(" · %d×%d", c.lebar, c.tinggi);
    if (!habis) info.info += " · " + ukuranKB(c.kbps) + susunTeks(" · %d fps", c.fps);
  }
  if (habis) {
    info.status = 2;
    info.teksTengah = "Vevize selesai: " + c.selesai;
  } else {
    info.status = c.dapat ? 1 : 0;
    info.teksTengah = c.status;
  }
  if (!habis && !c.peringatan.empty() && Jam::now() - c.peringatanJam < atur.lamaPeringatan) {
    info.info = "⚠ " + c.peringatan;
  }
  // A large copied batch asks until it is taken or replaced.
  if (const std::string tanya = habis ? std::string() : p.urusFile()->tawaran(); !tanya.empty()) {
    info.info = "⚠ " + tanya;
    info.tanyaFile = true;
  }
  info.mutu = c.mutu;
  info.mutuLabel = labelMutu(c.mutu, c.mutuNama);
  info.nMon = static_cast<int>(c.monitor.size());
  if (!j.adaInfo || info != j.infoLalu) {
    j.adaInfo = true;
    j.infoLalu = info;
    kv_layar_info(j.id, info);
  }
  std::vector<PilihanMonitor> menu = menuMonitor(c.monitor, c.pilihLyr);
  if (!j.adaMenu || menu != j.menuLalu) {
    j.adaMenu = true;
    j.menuLalu = menu;
    kv_layar_monitor(j.id, menu);
  }
}

void PengendaliLayar::sesiSelesai(int n) {
  bool ditutup = false;
  denganJendela(n, [&](Jendela& j) {
    segarkanJendela(j);
    ditutup = j.p->cuplikan().ditutup;
  });
  if (ditutup) tutupJendela(n);
  {
    std::lock_guard k(mu_);
    if (henti_) return;
  }
  sesiBerakhir_();
}

void PengendaliLayar::tutupJendela(int n) {
  {
    std::lock_guard k(mu_);
    auto it = isi_.find(n);
    if (it == isi_.end()) return;
    usai_.push_back(std::move(it->second));
    isi_.erase(it);
  }
  kv_layar_tutup(n);
}

void PengendaliLayar::bersihkan() {
  std::vector<std::shared_ptr<Jendela>> lepas;
  {
    std::lock_guard k(mu_);
    for (auto it = usai_.begin(); it != usai_.end();) {
      if ((*it)->loopSelesai && it->use_count() == 1) {
        lepas.push_back(std::move(*it));
        it = usai_.erase(it);
      } else {
        ++it;
      }
    }
  }
}  // the loops (already over) are joined and the sessions let go here, outside the lock

void PengendaliLayar::mouse(int n, const KejadianMouse& k) {
  denganJendela(n, [&](Jendela& j) { j.p->mouse(k); });
}

void PengendaliLayar::roda(int n, int jumlah) {
  denganJendela(n, [&](Jendela& j) { j.p->roda(jumlah); });
}

void PengendaliLayar::kunci(int n, const KejadianKunci& k) {
  denganJendela(n, [&](Jendela& j) { j.p->kunci(k); });
}

void PengendaliLayar::tempel(int n, const std::string& teks) {
  denganJendela(n, [&](Jendela& j) { j.p->tempel(teks); });
}

void PengendaliLayar::tempelFile(int n, const std::vector<std::filesystem::path>& jalur) {
  denganJendela(n, [&](Jendela& j) {
    // The send runs until its batch is over; the session's end ends it.
    tugas_.mulai([p = j.p, jalur](std::stop_token) { p->kirimFiles(jalur); });
  });
}

void PengendaliLayar::perintah(int n, const PerintahBilah& pr) {
  bersihkan();
  bool tutupSekarang = false;
  denganJendela(n, [&](Jendela& j) {
    Penonton& p = *j.p;
    switch (pr.aksi) {
      case AksiBilah::Putus: {
        if (!p.cuplikan().selesai.empty()) {
          tutupSekarang = true;
          return;
        }
        p.tutup();
        // The window closes once the session ends; it closes anyway after tundaPutus.
        tugas_.mulai([this, n, tunda = pengaturanUI().tundaPutus](std::stop_token t) {
          if (tidur(t, tunda)) tutupJendela(n);
        });
        return;
      }
      case AksiBilah::Cad:
        p.cad();
        return;
      case AksiBilah::Ambil:
        p.urusFile()->terimaTawaran();
        segarkanJendela(j);
        return;
      case AksiBilah::Mutu:
        if (labelOpsi(pr.mutu).empty()) return;  // not one of the options
        p.aturMutu(pr.mutu);
        segarkanJendela(j);
        return;
      case AksiBilah::Monitor:
        p.pilihMonitor(pr.monitor);
        return;
    }
  });
  if (tutupSekarang) tutupJendela(n);
}

void PengendaliLayar::tutup(int n) {
  {
    std::lock_guard k(mu_);
    auto it = isi_.find(n);
    if (it == isi_.end()) return;
    usai_.push_back(std::move(it->second));
    isi_.erase(it);
  }
  bersihkan();
}

}  // namespace kavra
