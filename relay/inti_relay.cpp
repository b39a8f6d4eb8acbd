/*
 * Runs the relay's core: a link is registered by masuk (optionally counted per client address),
 * greets once through salam, and is then either registered as a host under a code or paired with a
 * host as a viewer in a new session. After that, terima sends each frame to dariTuan or
 * dariPenonton, which forward it whole to the other side of its session, or to the other relay for
 * links carried between relays. lepas takes the link out of the registry, frees its code and ends
 * its sessions with notices to the other side. The registry is touched only under mu_, and the
 * frames these paths send go out after the lock is released. pasangSimpan restores remembered
 * codes before I/O starts, and rawat prunes them from time to time.
 */
#include "relay/inti_relay.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "dasar/acak.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "relay/teks_log.h"

namespace kavra {
namespace {

// True when `jenis` matches none of `daftar`, meaning the message type is not allowed for this
// role; for example, "remote_input" from a host gives true and is dropped. An empty list refuses
// everything.
bool salah(const char* jenis, std::initializer_list<const char*> daftar) {
  for (const char* d : daftar) {
    if (std::string_view(jenis) == d) return false;
  }
  return true;
}

}  // namespace

// A positive configured budget wins; otherwise half of physical memory is used. For example,
// 4194304 pages of 4096 bytes is 16 GiB, giving 8 GiB. When sysconf reports nothing usable, the
// budget is 1 GiB (1 << 30).
std::size_t anggaranMemori(const PengaturanRelay& p) {
  if (p.anggaran > 0) return p.anggaran;
  const long halaman = ::sysconf(_SC_PHYS_PAGES), ukuran = ::sysconf(_SC_PAGE_SIZE);
  if (halaman <= 0 || ukuran <= 0) return std::size_t{1} << 30;
  return static_cast<std::size_t>(halaman) * static_cast<std::size_t>(ukuran) / 2;
}

// The initialisers read atur_, not the moved-from parameter. This relies on atur_ and stat_ being
// declared before memori_, proksi_, kode_ and cari_.
IntiRelay::IntiRelay(asio::io_context& io, PengaturanRelay atur)
    : io_(io),
      atur_(std::move(atur)),
      memori_(anggaranMemori(atur_), &stat_.memori),
      proksi_(atur_.proksiTepercaya),
      kode_(DaftarKode::acakSejuta, atur_.simpanKode, atur_.kodeIngat),
      cari_(atur_.batasCari, atur_.jendelaCari) {
  // The counters expose the budget actually in force, including the computed default.
  stat_.anggaran = static_cast<std::int64_t>(memori_.batas());
  Pesan p;
  p.Jenis = "ping";
  // The ping frame is framed once and shared by every link through bingkaiPing.
  ping_ = *bingkaiPesan(p);
}

// operator[] creates the entry. belumSalam is set only when the link was counted, so salam and
// lepas only ever release counts that hitungAlamat added.
void IntiRelay::masuk(const std::shared_ptr<Tautan>& t, std::string kunciBatas) {
  {
    std::lock_guard k(mu_);
    auto& d = tautan_[t->nomor()];
    d.tautan = t;
    d.belumSalam = !kunciBatas.empty();
    d.kunciBatas = std::move(kunciBatas);
  }
  // The counters are atomic, so they are updated outside the lock; the per-listener arrays are
  // indexed by the link's listener kind.
  ++stat_.tautan;
  ++stat_.tautanTotal;
  ++stat_.tautanDengar[static_cast<std::size_t>(t->jenis())];
  ++stat_.tautanDengarTotal[static_cast<std::size_t>(t->jenis())];
}

// The refusal counter is chosen from the text itself. Closing the link is left to the caller,
// after this message is queued.
void IntiRelay::tolak(Tautan& t, const std::string& teks) {
  ++stat_.tolak[static_cast<std::size_t>(alasanTolak(teks))];
  Pesan p;
  p.Jenis = kJenisTolak;
  p.Teks = teks;
  t.kirimPesan(p);
}

// Both caps must have room. For example, with 10 links and 3 ungreeted allowed per address, a
// fourth ungreeted link is refused even though only 3 links exist. The refusal is logged once per
// entry, because dicatat disappears only when kurangiAlamat erases the entry.
bool IntiRelay::hitungAlamat(const std::string& kunci) {
  std::lock_guard k(mu_);
  auto& h = alamat_[kunci];
  if (h.tautan < atur_.tautanPerAlamat && h.belumSalam < atur_.belumSalamPerAlamat) {
    ++h.tautan;
    ++h.belumSalam;
    return true;
  }
  ++stat_.batasAlamatKena;
  if (!h.dicatat) {
    h.dicatat = true;
    catatf("alamat %s kena batas tautan (%d tautan, %d belum salam); tautan barunya ditutup", kunci,
           h.tautan, h.belumSalam);
  }
  return false;
}

// The pointer must not be used after mu_ is released, since lepas may erase the entry.
IntiRelay::Terdaftar* IntiRelay::data(const Tautan& t) {
  auto it = tautan_.find(t.nomor());
  return it == tautan_.end() ? nullptr : &it->second;
}

// The lock is dropped between counting and recording. If lepas forgot the link in that gap, the
// count is undone here, because no later lepas would release it.
bool IntiRelay::hitungAlamat(const Tautan& t, const std::string& kunci) {
  if (!hitungAlamat(kunci)) return false;
  std::lock_guard k(mu_);
  if (auto* d = data(t)) {
    d->kunciBatas = kunci;
    d->belumSalam = true;
  } else {
    // Forgotten meanwhile: nothing will release the count.
    kurangiAlamat(kunci, true, true);
  }
  return true;
}

// An empty key means the link was never counted. The entry is erased once its link count reaches
// zero, which also resets its once-only refusal log.
void IntiRelay::kurangiAlamat(const std::string& kunci, bool tautan, bool belumSalam) {
  if (kunci.empty()) return;
  auto it = alamat_.find(kunci);
  if (it == alamat_.end()) return;
  if (tautan) --it->second.tautan;
  if (belumSalam) --it->second.belumSalam;
  if (it->second.tautan <= 0) alamat_.erase(it);
}

// The link stops counting as ungreeted as soon as its first frame arrives, whether or not the
// greeting is accepted. Its link count stays until lepas.
asio::awaitable<bool> IntiRelay::salam(Tautan& t, const BingkaiMasuk& b) {
  {
    std::lock_guard k(mu_);
    if (auto* d = data(t); d && d->belumSalam) {
      kurangiAlamat(d->kunciBatas, false, true);
      d->belumSalam = false;
    }
  }
  auto p = uraiBingkai(b, atur_.salam);
  if (!p) {
    catatf("tautan %d: salam tidak terbaca: %s", t.nomor(), amanLog(p.error().teks, 160));
    tolak(t, kTolakBaca);
    co_return false;
  }
  auto s = periksaSalam(*p);
  if (!s) {
    catatf("tautan %d: salam ditolak: %s", t.nomor(), s.error().teks);
    tolak(t, s.error().teks);
    co_return false;
  }
  // hitungBatas is false here because the relay that handed the viewer on already counted its
  // look-up.
  if (t.jenis() == JenisDengar::Simpul) {
    // Another relay of the group hands on its viewers only, the look-up limit already counted.
    if (s->peran != Peran::Penonton) {
      catatf("tautan %d: salam tuan lewat tautan antar-relay ditolak", t.nomor());
      tolak(t, kTolakLewatSimpul);
      co_return false;
    }
    co_return salamPenonton(t, *s, false);
  }
  // With shared codes, both roles go through Redis, so the awaitable paths replace the local ones.
  if (bersama_) {
    if (s->peran == Peran::Tuan) co_return co_await salamTuanBersama(t, *s);
    co_return co_await salamPenontonBersama(t, *s, b);
  }
  co_return s->peran == Peran::Tuan ? salamTuan(t, *s) : salamPenonton(t, *s);
}

// A null entry means the link closed while greeting, so it is refused as "ditutup". kodeLama lets
// a returning host ask for its previous code back. The error text from kode_.daftar becomes the
// refusal text.
bool IntiRelay::salamTuan(Tautan& t, const Salam& s) {
  Hasil<std::string> kode;
  {
    std::lock_guard k(mu_);
    auto* d = data(t);
    // Filled in before the code is registered: a viewer may find this host at once.
    if (d) {
      d->komputer = s.komputer;
      d->os = s.os;
      kode = kode_.daftar(t.nomor(), s.toko, s.kodeLama, std::chrono::steady_clock::now());
      if (kode) d->kode = *kode;
    } else {
      kode = gagal("ditutup");
    }
    stat_.kodeIngat = static_cast<std::int64_t>(kode_.jumlahIngat());
  }
  if (!kode) {
    catatf("tautan %d: tuan ditolak: %s", t.nomor(), kode.error().teks);
    tolak(t, kode.error().teks);
    return false;
  }
  siapTuan(t, s, *kode);
  return true;
}

// The greeting is accepted before "siap" is queued, so the link has its role when the host
// receives its code as JSON {"kode": ...}. The log notes whether the host got back the code it
// asked for.
void IntiRelay::siapTuan(Tautan& t, const Salam& s, const std::string& kode) {
  t.terimaSalam(s);
  ++stat_.tuan;
  Pesan p;
  p.Jenis = "siap";
  p.Teks = nlohmann::json{{"kode", kode}}.dump();
  t.kirimPesan(p);
  catatf("tautan %d: tuan terdaftar (komputer %q, kode %s)", t.nomor(), potongLog(s.komputer),
         kode == s.kodeLama ? "lama" : "baru");
}

// The outcome is decided under the lock and acted on after it. The look-up limit is checked before
// the code is searched, and only failed look-ups are charged to it through gagalCari.
bool IntiRelay::salamPenonton(Tautan& t, const Salam& s, bool hitungBatas) {
  auto kini = std::chrono::steady_clock::now();
  enum { Boleh, Batas, TakDikenal } hasil = Boleh;
  std::shared_ptr<Tautan> tuan;
  auto sesi = std::make_shared<Sesi>();
  Pesan siap;
  siap.Jenis = "siap";
  {
    std::lock_guard k(mu_);
    Terdaftar* dt = nullptr;
    auto* dp = data(t);
    if (hitungBatas && !cari_.boleh(t.kunciAlamat(), kini)) {
      hasil = Batas;
    } else {
      if (auto nomor = kode_.cari(s.kode)) {
        auto it = tautan_.find(*nomor);
        if (it != tautan_.end()) {
          dt = &it->second;
          tuan = dt->tautan.lock();
        }
      }
      // A host that is closing still has its code until its link is forgotten.
      if (!tuan || tuan->tertutup()) {
        hasil = TakDikenal;
        if (hitungBatas && cari_.gagalCari(t.kunciAlamat(), kini)) ++stat_.batasCariKena;
      }
    }
    // A viewer closing meanwhile is no longer in the registry.
    if (hasil == Boleh && !dp) hasil = TakDikenal;
    // Here dt is non-null: tuan can only be set after dt was found.
    if (hasil == Boleh) {
      sesi->id = idSesiBaru();
      sesi->tuan = tuan;
      sesi->penonton = t.weak_from_this();
      sesi->nomorTuan = tuan->nomor();
      sesi->nomorPenonton = t.nomor();
      // The session is owned jointly by the host's map and the viewer's entry, and either lepas
      // can end it.
      dt->sesiTuan[sesi->id] = sesi;
      dp->sesiPenonton = sesi;
      dp->komputer = s.komputer;
      dp->os = s.os;
      // The viewer receives the host's computer and OS from the host's own greeting.
      siap.Teks = nlohmann::json{{"komputer", dt->komputer}, {"os", dt->os}}.dump();
      // The relay that handed the viewer on ends the session itself if this one goes.
      if (t.jenis() == JenisDengar::Simpul) siap.ID = sesi->id;
      ++stat_.sesi;
    }
  }
  if (hasil == Batas) {
    catatf("tautan %d: penonton ditolak: batas kode salah dari %s", t.nomor(), t.kunciAlamat());
    tolak(t, kTolakBatasCari);
    return false;
  }
  if (hasil == TakDikenal) {
    catatf("tautan %d: penonton ditolak: kode tidak dikenal", t.nomor());
    // The unknown code is echoed back in the refusal text.
    tolak(t, susunTeks(kTolakTakDikenal, s.kode));
    return false;
  }
  t.terimaSalam(s);
  ++stat_.penonton;
  ++stat_.sesiTotal;

  // The viewer's answer is queued before the host hears of the session, so nothing the host
  // sends for it can overtake it.
  t.kirimPesan(siap);
  Pesan mulai;
  mulai.Jenis = "remote_mulai";
  mulai.ID = sesi->id;
  mulai.Nama = s.komputer;
  mulai.Teks = s.opsi;
  // The host learns the new session ID together with the viewer's computer name and options.
  tuan->kirimPesan(mulai);
  catatf("sesi %d dimulai: penonton tautan %d (komputer %q), tuan tautan %d", sesi->id, t.nomor(),
         potongLog(s.komputer), tuan->nomor());
  return true;
}

// With mu_ held: 8 random bytes are packed big-endian into an ID. Zero and IDs already live are
// rejected and drawn again. Inserting the ID here reserves it until akhiriSesi.
std::uint64_t IntiRelay::idSesiBaru() {
  for (;;) {
    std::array<std::uint8_t, 8> b;
    acakIsi(b);
    std::uint64_t id = 0;
    for (auto c : b) id = (id << 8) | c;
    if (id != 0 && idSesi_.insert(id).second) return id;
  }
}

// A link this relay dialled goes to dariSimpul. A viewer handed on to another relay has its frames
// forwarded unparsed, because that relay checks them. All other links are parsed and dispatched by
// role. The returned link lets the reader apply back-pressure.
std::shared_ptr<Tautan> IntiRelay::terima(Tautan& t, const BingkaiMasuk& b) {
  if (t.keluar()) return dariSimpul(t, b);
  if (t.lintas.disambung) {
    // The relay that holds the host checks what the viewer sends.
    auto n = t.lintas.pasangan.lock();
    if (!n || n->tertutup()) return nullptr;
    ++stat_.bingkaiKeSimpul;
    stat_.byteKeSimpul += b.ukuran();
    n->kirim(teruskanUtuh(b));
    return n;
  }
  auto p = uraiBingkai(b, atur_.json);
  if (!p) {
    ++stat_.dibuang;
    return nullptr;
  }
  // Pongs and repeated greetings return null without counting as dropped.
  if (p->Jenis == "pong") return nullptr;
  if (p->Jenis == "halo_tamu") {
    tolak(t, kTolakKedua);
    return nullptr;
  }
  auto hasil =
      t.peran() == Peran::Tuan ? dariTuan(t, b, std::move(*p)) : dariPenonton(t, b, std::move(*p));
  if (!hasil) ++stat_.dibuang;
  return hasil;
}

// The session must belong to this host. On "remote_selesai", akhiriSesi reports whether this call
// ended the session, so the log line and the viewer's close happen at most once. The frame itself
// still goes on unchanged.
std::shared_ptr<Tautan> IntiRelay::dariTuan(Tautan& t, const BingkaiMasuk& b, Pesan p) {
  const char* jenis = p.Jenis.c_str();
  if (salah(jenis, {"remote_info", "remote_teks", "remote_layar", "remote_selesai"})) {
    return nullptr;
  }
  bool selesai = p.Jenis == "remote_selesai";
  std::shared_ptr<Tautan> penonton;
  std::uint64_t id = p.ID;
  {
    std::lock_guard k(mu_);
    auto* d = data(t);
    if (!d) return nullptr;
    auto it = d->sesiTuan.find(p.ID);
    if (it == d->sesiTuan.end()) return nullptr;
    auto sesi = it->second;
    penonton = sesi->penonton.lock();
    if (!penonton || penonton->tertutup()) return nullptr;
    if (selesai) selesai = akhiriSesi(sesi);
  }
  if (selesai) catatf("sesi %d selesai: tuan mengakhiri", id);
  ++stat_.bingkaiKePenonton;
  stat_.byteKePenonton += b.ukuran();
  penonton->kirim(teruskanUtuh(b));
  if (selesai) penonton->tutupSetelahKirim("sesi selesai");
  return penonton;
}

// The session comes from the viewer's own entry, and denganId stamps the frame with that session's
// ID. A viewer therefore cannot address another session.
std::shared_ptr<Tautan> IntiRelay::dariPenonton(Tautan& t, const BingkaiMasuk& b, Pesan p) {
  const char* jenis = p.Jenis.c_str();
  if (salah(jenis, {"remote_input", "remote_opsi", "remote_ack", "remote_henti"})) return nullptr;
  const bool henti = p.Jenis == "remote_henti";
  std::shared_ptr<Tautan> tuan;
  std::shared_ptr<Sesi> sesi;
  {
    std::lock_guard k(mu_);
    if (auto* d = data(t)) sesi = d->sesiPenonton;
    if (!sesi) return nullptr;
    tuan = sesi->tuan.lock();
    if (!tuan || tuan->tertutup()) return nullptr;
  }
  auto bingkai = denganId(b, std::move(p), sesi->id);
  if (!bingkai) return nullptr;
  ++stat_.bingkaiKeTuan;
  stat_.byteKeTuan += bingkai->ukuran();
  tuan->kirim(std::move(*bingkai));
  // hentiTerkirim is set only after the frame is queued. It tells lepas not to send the host a
  // second "remote_henti".
  if (henti) {
    std::lock_guard k(mu_);
    sesi->hentiTerkirim = true;
  }
  return tuan;
}

// With mu_ held, erasing the ID from idSesi_ guards against ending a session twice. The viewer's
// pointer is cleared only if it still refers to this session.
bool IntiRelay::akhiriSesi(const std::shared_ptr<Sesi>& s) {
  if (!idSesi_.erase(s->id)) return false;
  --stat_.sesi;
  if (auto it = tautan_.find(s->nomorTuan); it != tautan_.end()) it->second.sesiTuan.erase(s->id);
  if (auto it = tautan_.find(s->nomorPenonton); it != tautan_.end()) {
    if (it->second.sesiPenonton == s) it->second.sesiPenonton.reset();
  }
  return true;
}

// The entry is moved out and erased first, so concurrent lookups see the link as gone. The
// ungreeted count is released only if the link never greeted.
void IntiRelay::lepas(Tautan& t, const std::string& alasan) {
  // What the other sides are told, gathered under the lock and sent after it.
  // hentiTerkirim of each, read under the lock.
  struct Berakhir {
    std::shared_ptr<Sesi> sesi;
    std::shared_ptr<Tautan> lain;
    bool hentiTerkirim;
  };
  std::vector<Berakhir> berakhir;
  {
    std::lock_guard k(mu_);
    Terdaftar d;
    if (auto it = tautan_.find(t.nomor()); it != tautan_.end()) {
      d = std::move(it->second);
      tautan_.erase(it);
    }
    kurangiAlamat(d.kunciBatas, true, d.belumSalam);
    // Only a host holds a code.
    if (!d.kode.empty()) {
      kode_.lepas(d.kode);
      if (bersama_) bersama_->lepas(d.kode);
    }
    for (auto& [id, s] : d.sesiTuan) {
      if (akhiriSesi(s)) berakhir.push_back({s, s->penonton.lock(), s->hentiTerkirim});
    }
    if (auto& s = d.sesiPenonton; s && akhiriSesi(s)) {
      berakhir.push_back({s, s->tuan.lock(), s->hentiTerkirim});
    }
  }
  // For a dialled link, akhiriPasangan informs its viewer. For a viewer that was handed on, its
  // dialled link is closed once its queue drains.
  if (auto n = t.lintas.pasangan.lock()) {
    if (t.keluar()) {
      akhiriPasangan(t, *n);
    } else {
      n->tutupSetelahKirim("penonton pergi");
    }
  }
  --stat_.tautan;
  --stat_.tautanDengar[static_cast<std::size_t>(t.jenis())];
  if (t.peran() == Peran::Tuan) --stat_.tuan;
  if (t.peran() == Peran::Penonton) --stat_.penonton;
  const bool tuanPergi = t.peran() == Peran::Tuan;
  // When the host leaves, each viewer gets "remote_selesai" and is closed. When a viewer leaves,
  // its host gets "remote_henti" unless the viewer already sent one.
  for (auto& [s, lain, hentiTerkirim] : berakhir) {
    catatf("sesi %d selesai: %s", s->id, tuanPergi ? "tuan pergi" : "penonton pergi");
    if (!lain || lain->tertutup()) continue;
    Pesan p;
    p.ID = s->id;
    if (tuanPergi) {
      p.Jenis = "remote_selesai";
      p.Teks = kSelesaiTuanPergi;
      lain->kirimPesan(p);
      lain->tutupSetelahKirim("tuan pergi");
    } else if (!hentiTerkirim) {
      p.Jenis = "remote_henti";
      lain->kirimPesan(p);
    }
  }
  catatf("tautan %d ditutup (%s): masuk %d B, keluar %d B", t.nomor(), amanLog(alasan, 160),
         t.byteMasuk(), t.byteKeluar());
}

// Strong pointers are collected under the lock and the links are closed after it is released, so
// tutupAsing never runs with mu_ held.
void IntiRelay::tutupSemua() {
  std::vector<std::shared_ptr<Tautan>> semua;
  {
    std::lock_guard k(mu_);
    for (auto& [n, d] : tautan_) {
      if (auto t = d.tautan.lock()) semua.push_back(t);
    }
  }
  for (auto& t : semua) t->tutupAsing("relay berhenti");
}

namespace {
// Wall-clock seconds are used for stored codes, because steady_clock values mean nothing across
// restarts.
std::int64_t detikUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Rows newer than now minus simpanKode are loaded, at most kodeIngat of them. Each is restored
// with a steady time set back by its age; for example, a row written 300 s ago gets kini − 300 s,
// and a row dated in the future gets age 0. If loading fails, the relay goes on with no restored
// codes and the store still attached.
void IntiRelay::pasangSimpan(SimpanKode& s) {
  const auto simpanDetik = std::chrono::duration_cast<std::chrono::seconds>(atur_.simpanKode);
  const auto sekarang = detikUnix();
  const auto kini = std::chrono::steady_clock::now();
  auto baris = s.muat(sekarang - simpanDetik.count(), atur_.kodeIngat);
  std::lock_guard k(mu_);
  if (!baris) {
    catatf("kavra-relay: %s; kode lama tidak dipulihkan", baris.error().teks);
  } else {
    // Newest first from the store; the list wants the oldest first.
    for (auto it = baris->rbegin(); it != baris->rend(); ++it) {
      auto umur = std::chrono::seconds(std::max<std::int64_t>(0, sekarang - it->waktu));
      kode_.pulihkan(it->kode, it->sidik, kini - umur);
    }
    catatf("kavra-relay: %d kode dipulihkan", baris->size());
  }
  simpan_ = &s;
  // From here on, each code the list starts remembering is written to the store with the current
  // wall-clock time.
  kode_.saatIngat([this](const std::string& kode, const std::string& sidik) {
    simpan_->tulis({kode, sidik, detikUnix()});
  });
  stat_.kodeIngat = static_cast<std::int64_t>(kode_.jumlahIngat());
}

// The lock covers pruning of the limiter and the code list. Stored rows are removed using the same
// simpanKode cutoff that pasangSimpan loads with.
void IntiRelay::rawat() {
  const auto kini = std::chrono::steady_clock::now();
  std::lock_guard k(mu_);
  cari_.bersihkan(kini);
  kode_.bersihkan(kini);
  stat_.kodeIngat = static_cast<std::int64_t>(kode_.jumlahIngat());
  if (simpan_) {
    simpan_->buang(detikUnix() -
                   std::chrono::duration_cast<std::chrono::seconds>(atur_.simpanKode).count());
  }
}

}  // namespace kavra
