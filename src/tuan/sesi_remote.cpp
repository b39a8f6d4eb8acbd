#include "tuan/sesi_remote.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "dasar/log.h"
#include "platform/kejadian_tuan.h"
#include "tuan/agen_tuan.h"

namespace kavra {
namespace {

// The name to show after a change: some running session's, or empty. Call under the mutex.
std::string namaTersisa(const std::map<std::uint64_t, std::shared_ptr<SesiRemote>>& isi) {
  return isi.empty() ? std::string() : isi.begin()->second->nama;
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
    const auto lepas = agen_.lepasSesi(*this);
    conn->tutup();
    fileTutup();
    catatf("remote %d selesai: %s", id, alasan);
    Pesan p;
    p.Jenis = "remote_selesai";
    p.ID = id;
    p.Teks = alasan;
    abaikan(keRelay->Tulis(p));  // a broken relay link is noticed by its reader
    if (lepas) agen_.terapkanRemoteNama(lepas->first, lepas->second);
  });
}

std::optional<std::pair<std::uint64_t, std::string>> AgenTuan::lepasSesi(const SesiRemote& s) {
  std::lock_guard kunci(sesiMu_);
  auto it = sesi_.find(s.id);
  if (it == sesi_.end() || it->second.get() != &s) return std::nullopt;
  sesi_.erase(it);
  return std::pair{++versiSesi_, namaTersisa(sesi_)};
}

void AgenTuan::daftarkanSesi(std::shared_ptr<SesiRemote> s) {
  std::uint64_t versi = 0;
  std::string nama = s->nama;
  {
    std::lock_guard kunci(sesiMu_);
    sesi_[s->id] = std::move(s);
    versi = ++versiSesi_;
  }
  terapkanRemoteNama(versi, nama);
}

std::shared_ptr<SesiRemote> AgenTuan::cariSesi(std::uint64_t id) const {
  std::lock_guard kunci(sesiMu_);
  auto it = sesi_.find(id);
  return it == sesi_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SesiRemote>> AgenTuan::semuaSesi() const {
  std::lock_guard kunci(sesiMu_);
  std::vector<std::shared_ptr<SesiRemote>> v;
  for (auto& [id, s] : sesi_) v.push_back(s);
  return v;
}

void AgenTuan::hentiSemua(const std::string& alasan) {
  for (auto& s : semuaSesi()) s->henti(alasan);
}

void AgenTuan::terimaRemote(Pesan p) {
  auto saring = jabat_.saring(p);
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
  } else if (p.Jenis == "remote_input" && !p.Bin.empty()) {
    s->filePotongan(std::move(p.Bin));  // a binary upload chunk; the only bytes a viewer sends
  } else if (p.Jenis == "remote_input") {
    teruskanInput(*s, p);
  }
}

}  // namespace kavra
