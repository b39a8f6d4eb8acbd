#include "tuan/sesi_remote.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "dasar/log.h"
#include "platform/kejadian_tuan.h"
#include "tuan/izin.h"
#include "tuan/jabat_tuan.h"
#include "tuan/tampilan_tuan.h"

namespace kavra {
namespace {

struct TabelSesi {
  std::mutex mu;
  std::map<std::uint64_t, std::shared_ptr<SesiRemote>> isi;
  std::uint64_t versi = 0;  // counts every change, to order the remoteNama updates
};

TabelSesi& tabel() {
  static TabelSesi* t = new TabelSesi;  // outlives tasks still running at process exit
  return *t;
}

// The name to show after a change: some running session's, or empty. Call under the mutex.
std::string namaTersisa(const TabelSesi& t) {
  return t.isi.empty() ? std::string() : t.isi.begin()->second->nama;
}

// The event's "id" when `teks` is a file command (an object whose "t" starts with "file_" or is
// "folder_cek"); nothing for every other event, including text that is not JSON. Input events
// are decoded once, by the screen service: a text that does not even contain those words is
// not parsed here (a kind hidden behind escapes reaches the service, which refuses "file_"
// kinds itself), and the others are read only for "t" and "id", with bounded cost.
std::optional<std::int64_t> idPerintahFile(const std::string& teks) {
  if (teks.find("file_") == std::string::npos && teks.find("folder_cek") == std::string::npos) {
    return std::nullopt;
  }
  auto k = bacaKepalaKejadian(teks);
  if (!k) return std::nullopt;
  if ((k->T.size() > 4 && k->T.starts_with("file_")) || k->T == "folder_cek") return k->ID;
  return std::nullopt;
}

// Writes towards the relay and the screen service drop their failures: the task reading each
// link notices it broken (the registration loop and the forwarding task) and ends the session.
void tulisKeRelay(SesiRemote& s, const Pesan& p) { abaikan(s.keRelay->Tulis(p)); }
void tulisKeLayanan(SesiRemote& s, const Pesan& p) { abaikan(s.ke->Tulis(p)); }

void teruskanInput(SesiRemote& s, const Pesan& p) {
  if (p.Teks.size() > kPanjangKejadianMaks) {
    catatf("remote %d: kejadian %d B melewati batas %d B, dibuang", s.id, p.Teks.size(),
           kPanjangKejadianMaks);
    return;
  }
  if (auto id = idPerintahFile(p.Teks)) {
    if (s.fileSebagaiPengguna(p.Teks, *id)) return;
    nlohmann::json j = {{"jenis", "file_galat"}, {"id", *id}, {"pesan", kFileBelum}};
    Pesan balas;
    balas.Jenis = "remote_teks";
    balas.ID = s.id;
    balas.Teks = j.dump();
    tulisKeRelay(s, balas);
    return;
  }
  Pesan ke;
  ke.Jenis = "input";
  ke.Teks = p.Teks;
  tulisKeLayanan(s, ke);
}

}  // namespace

void SesiRemote::henti(const std::string& alasan) {
  std::call_once(sekali_, [&] {
    auto& t = tabel();
    bool dihapus = false;
    std::uint64_t versi = 0;
    std::string sisa;
    {
      std::lock_guard kunci(t.mu);
      auto it = t.isi.find(id);
      if (it != t.isi.end() && it->second.get() == this) {
        t.isi.erase(it);
        dihapus = true;
        versi = ++t.versi;
        sisa = namaTersisa(t);
      }
    }
    conn->tutup();
    fileTutup();
    catatf("remote %d selesai: %s", id, alasan);
    Pesan p;
    p.Jenis = "remote_selesai";
    p.ID = id;
    p.Teks = alasan;
    abaikan(keRelay->Tulis(p));  // a broken relay link is noticed by its reader
    if (dihapus) terapkanRemoteNama(versi, sisa);
  });
}

void daftarkanSesi(std::shared_ptr<SesiRemote> s) {
  auto& t = tabel();
  std::uint64_t versi = 0;
  std::string nama = s->nama;
  {
    std::lock_guard kunci(t.mu);
    t.isi[s->id] = std::move(s);
    versi = ++t.versi;
  }
  terapkanRemoteNama(versi, nama);
}

std::shared_ptr<SesiRemote> cariSesi(std::uint64_t id) {
  auto& t = tabel();
  std::lock_guard kunci(t.mu);
  auto it = t.isi.find(id);
  return it == t.isi.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SesiRemote>> semuaSesi() {
  auto& t = tabel();
  std::lock_guard kunci(t.mu);
  std::vector<std::shared_ptr<SesiRemote>> v;
  for (auto& [id, s] : t.isi) v.push_back(s);
  return v;
}

void remoteHentiSemua(const std::string& alasan) {
  for (auto& s : semuaSesi()) s->henti(alasan);
}

void terimaRemote(Pesan p) {
  auto saring = saringJabat(p);
  if (!saring) {
    if (auto s = cariSesi(p.ID)) {
      s->henti(saring.error().teks);
    } else {
      batalIzinUntuk(p.ID);  // the start task reads the reason from the entry
    }
    return;
  }
  if (!*saring) return;
  auto s = cariSesi(p.ID);
  if (!s) {
    if (p.Jenis == "remote_henti") batalIzinUntuk(p.ID);
    return;
  }
  if (p.Jenis == "remote_ack") {
    Pesan ke;
    ke.Jenis = "ack";
    tulisKeLayanan(*s, ke);
  } else if (p.Jenis == "remote_opsi") {
    Pesan ke;
    ke.Jenis = "opsi";
    ke.Teks = p.Teks;
    tulisKeLayanan(*s, ke);
  } else if (p.Jenis == "remote_henti") {
    s->henti("dihentikan yang meremote");
  } else if (p.Jenis == "remote_input") {
    teruskanInput(*s, p);
  }
}

}  // namespace kavra
