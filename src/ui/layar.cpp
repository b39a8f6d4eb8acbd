#include "ui/layar.h"

#include <charconv>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "berkas/urus_file_penonton.h"
#include "dasar/format.h"
#include "dasar/jembatan_ui.h"
#include "penonton/penonton.h"
#include "platform/papan_teks.h"
#include "platform/platform.h"
#include "sandi/saluran_sandi.h"
#include "ui/pengaturan_ui.h"
#include "ui/tugas_ui.h"

namespace kavra {
namespace {

// One open viewer window and what was last handed to it.
struct RekamLayar {
  int id = 0;
  std::shared_ptr<Penonton> p;
  std::mutex mu;  // serialises refreshes of this window
  std::int64_t kirimNo = 0;
  std::string monLalu;
  bool adaInfo = false;
  InfoLayar infoLalu;
};

struct TabelLayar {
  std::mutex mu;
  std::map<int, std::shared_ptr<RekamLayar>> isi;
  int terakhir = 0;
};
TabelLayar& tabel() {
  static auto* t = new TabelLayar;  // outlives every task that may still look a window up
  return *t;
}

TugasUI& tugas() {
  static auto* t = new TugasUI;
  return *t;
}

std::shared_ptr<RekamLayar> layarDari(int n) {
  TabelLayar& t = tabel();
  std::lock_guard k(t.mu);
  auto it = t.isi.find(n);
  return it == t.isi.end() ? nullptr : it->second;
}

void hapusLayar(int n) {
  TabelLayar& t = tabel();
  std::lock_guard k(t.mu);
  t.isi.erase(n);
}

const std::map<std::string, std::string>& namaMutu() {
  static const std::map<std::string, std::string> m = {
      {"otomatis", "Otomatis"}, {"tetap:0", "Tajam"},  {"tetap:1", "Normal"},
      {"tetap:2", "Hemat"},     {"tetap:3", "Lambat"}, {"tetap:4", "Sangat hemat"}};
  return m;
}

}  // namespace

std::string labelMutu(const std::string& mutu, const std::string& mutuNama) {
  if (mutu == "otomatis" && !mutuNama.empty()) return "Otomatis (" + mutuNama + ")";
  auto it = namaMutu().find(mutu);
  return it == namaMutu().end() ? std::string() : it->second;
}

std::string teksMenuMonitor(const std::vector<MonitorRemote>& daftar, int pilih) {
  std::string t;
  for (const MonitorRemote& m : daftar) {
    const bool centang = pilih == m.No || (pilih == -2 && m.Utama);
    t += susunTeks("Monitor %d  %d×%d", m.No + 1, m.W, m.H);
    if (m.Utama) t += " (utama)";
    t += susunTeks("|%d|%s\n", m.No, centang ? "1" : "0");
  }
  if (daftar.size() > 1) t += susunTeks("Semua monitor|-1|%s\n", pilih == -1 ? "1" : "0");
  return t;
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

void segarkan(RekamLayar& r) {
  const PengaturanUI atur = pengaturanUI();
  std::lock_guard k(r.mu);
  Penonton& p = *r.p;
  if (auto g = p.ambilGambarBaru()) {
    r.kirimNo = g->nomor;
    kv_layar_bingkai(r.id, std::move(g));
  }
  const CuplikanPenonton c = p.cuplikan();
  const bool habis = !c.selesai.empty();
  InfoLayar info;
  info.info = p.nama;
  if (!p.osTujuan.empty()) info.info += " · " + p.osTujuan;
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
  if (!r.adaInfo || info != r.infoLalu) {
    r.adaInfo = true;
    r.infoLalu = info;
    kv_layar_info(r.id, info);
  }
  std::string menu = teksMenuMonitor(c.monitor, c.pilihLyr);
  if (menu != r.monLalu) {
    r.monLalu = menu;
    kv_layar_monitor(r.id, menu);
  }
}

void tutupLayar(int n) {
  hapusLayar(n);
  kv_layar_tutup(n);
}

void kirimKe(int n, const nlohmann::json& kejadian) {
  if (auto r = layarDari(n)) r->p->kirim(kejadian);
}

}  // namespace

int bukaLayar(std::shared_ptr<Penonton> p, std::function<void()> sesiBerakhir) {
  auto r = std::make_shared<RekamLayar>();
  r->p = p;
  {
    TabelLayar& t = tabel();
    std::lock_guard k(t.mu);
    r->id = ++t.terakhir;
    t.isi[r->id] = r;
  }
  const int n = r->id;
  kv_layar_buka(n, p->nama + " — Vevize Kavra");
  // The callbacks find the window by number, so a closed window's late calls do nothing and
  // the session holds no reference to its window.
  p->ubah = [n] { segarkanLayar(n); };
  p->akhir = [n, w = std::weak_ptr<Penonton>(p),
              sesiBerakhir = std::move(sesiBerakhir)](const std::string&) {
    segarkanLayar(n);
    auto sesi = w.lock();
    if (sesi && sesi->cuplikan().ditutup) tutupLayar(n);
    if (sesiBerakhir) sesiBerakhir();
  };
  p->kursorUbh = [n](const std::string& nama) { kv_layar_kursor(n, nama); };
  p->papan = [](const std::string& teks) { kv_papan_atur(teks); };
  p->fileSiap = [](const std::vector<std::filesystem::path>& jalur) { kv_papan_file_atur(jalur); };
  tugas().mulai([p] { p->jalankan(); });
  return n;
}

void segarkanLayar(int n) {
  if (auto r = layarDari(n)) segarkan(*r);
}

bool adaLayar(int n) { return layarDari(n) != nullptr; }

std::string ukuranKB(int kbps) {
  if (kbps < 1024) return susunTeks("%d KB/s", kbps);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB/s", kbps / 1024.0);
  return buf;
}

void goLayarMouse(int n, int jenis, int x, int y, int tombol) {
  const char* t = jenis == 0 ? "m" : jenis == 1 ? "d" : jenis == 2 ? "u" : "";
  nlohmann::json j = {{"t", t}, {"x", x}, {"y", y}};
  if (jenis != 0) j["b"] = tombol;
  kirimKe(n, j);
}

void goLayarRoda(int n, int jumlah) { kirimKe(n, {{"t", "w"}, {"d", jumlah}}); }

void goLayarTombol(int n, int kode, int lepas) {
  kirimKe(n, {{"t", "k"}, {"k", kode}, {"u", lepas != 0}});
}

void goLayarTempelFile(int n, const std::vector<std::filesystem::path>& jalur) {
  auto r = layarDari(n);
  if (!r) return;
  tugas().mulai([p = r->p, jalur] { p->kirimFiles(jalur); });
}

void goLayarTempel(int n, const std::string& teks) {
  auto r = layarDari(n);
  if (!r) return;
  // Only what the host would paste leaves: cleaned, and within the size limit (else a notice in
  // this window and nothing sent).
  const std::string bersih = bersihkanTeksPapan(teks);
  if (bersih.empty()) return;
  if (bersih.size() > r->p->pengaturan().batasTeksPapan) {
    r->p->peringatkan(susunTeks(kTeksTempelBesar, teksUkuran(bersih.size())));
    return;
  }
  r->p->kirim({{"t", "tempel"}, {"teks", bersih}});
}

void goLayarAksi(int n, const std::string& aksi) {
  auto r = layarDari(n);
  if (!r) return;
  if (aksi == "putus") {
    if (!r->p->cuplikan().selesai.empty()) {
      tutupLayar(n);
      return;
    }
    r->p->tutup();
    const auto tunda = pengaturanUI().tundaPutus;
    tugas().mulai([n, tunda] {
      std::this_thread::sleep_for(tunda);
      if (adaLayar(n)) tutupLayar(n);
    });
  } else if (aksi == "cad") {
    r->p->kirim({{"t", "cad"}});
  } else if (aksi == "ambil") {
    r->p->urusFile()->terimaTawaran();
    segarkan(*r);
  } else if (aksi.starts_with("mutu:")) {
    r->p->aturMutu(aksi.substr(5));
    segarkan(*r);
  } else if (aksi.starts_with("layar:")) {
    int x = 0;
    const std::string angka = aksi.substr(6);
    auto [akhir, ec] = std::from_chars(angka.data(), angka.data() + angka.size(), x);
    if (ec != std::errc() || akhir != angka.data() + angka.size()) x = 0;
    r->p->kirim({{"t", "layar"}, {"x", x}});
  }
}

void goLayarTutup(int n) { hapusLayar(n); }

void tungguTugasLayar() { tugas().tunggu(); }

}  // namespace kavra
