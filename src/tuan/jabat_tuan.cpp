/*
 * Runs the host's end of the end-to-end handshake, with one entry per session request kept in a
 * map by request ID. daftar opens an entry in Menunggu. saring runs on the relay reading task: it
 * passes the viewer's first handshake message to terimaPertama (Menunggu to Jabat) and its last to
 * terimaTerakhir (Jabat to Siap), then opens each later encrypted message with the receiving keys.
 * tunggu runs on the start task and waits on the entry's condition variable, first for the offer
 * and then for completion; on time-out it marks the entry Tanpa or Gagal. Each entry's own mutex
 * is held for every state change, and the table mutex guards only the map.
 */
#include "tuan/jabat_tuan.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "dasar/id_aplikasi.h"
#include "dasar/log.h"
#include "sandi/jabat_xx.h"
#include "sandi/kode_periksa.h"
#include "sandi/kunci_identitas.h"
#include "sandi/saluran_sandi.h"

namespace kavra {
namespace {

constexpr const char* kGalatJabatHabis = "jabat tangan enkripsi ujung ke ujung tidak selesai";
constexpr const char* kGalatJabat = "jabat tangan enkripsi ujung ke ujung gagal";
constexpr const char* kDihentikan = "dihentikan yang meremote";

// States: Menunggu then Jabat then Siap for an encrypted session, or Menunggu then Tanpa when no
// offer comes. An entry can become Gagal from Menunggu, Jabat or Siap. Tanpa and Gagal are never
// left.
enum class Keadaan { Menunggu, Jabat, Siap, Tanpa, Gagal };

}  // namespace

// jabat holds handshake state only during Jabat, and terima holds the receiving direction only in
// Siap. hasil starts as Tanpa, with ke set to the relay link by daftar.
struct EntriJabat {
  std::mutex mu;
  std::condition_variable_any cv;
  Keadaan keadaan = Keadaan::Menunggu;
  bool dihentikan = false;  // the viewer withdrew ("remote_henti")
  std::uint64_t id = 0;
  std::shared_ptr<Penulis> keRelay;
  std::optional<JabatXX> jabat;
  std::vector<std::uint8_t> janji;  // the viewer's first message payload: its promise
  std::optional<SandiArah> terima;
  HasilJabat hasil;
};

namespace {

using Entri = EntriJabat;

// Marks the entry failed with `galat`. Call with e.mu held.
void gagalkan(Entri& e, const std::string& galat) {
  // A second failure keeps the first reason and does not log again.
  if (e.keadaan == Keadaan::Gagal) return;
  catatf("remote %d: %s", e.id, galat);
  e.keadaan = Keadaan::Gagal;
  // Dropping both directions means a failed entry can no longer open any message.
  e.jabat.reset();
  e.terima.reset();
  e.hasil = HasilJabat{.jenis = HasilJabat::Jenis::Gagal, .ke = e.keRelay, .galat = galat};
  e.cv.notify_all();
}

// The viewer's first message: answer with ours, which carries our identity. Call with e.mu held.
void terimaPertama(Entri& e, std::span<const std::uint8_t> m) {
  auto kunci = kunciIdentitas();
  // Every early return goes through gagalkan, so the reply is written only after the read and the
  // write have both succeeded.
  if (!kunci) return gagalkan(e, kGalatJabat + std::string(": ") + kunci.error().teks);
  auto j = JabatXX::penanggap(*kunci, kPrologSandi);
  if (!j) return gagalkan(e, kGalatJabat + std::string(": ") + j.error().teks);
  e.jabat.emplace(std::move(*j));
  auto janji = e.jabat->baca(m);
  if (!janji) return gagalkan(e, kGalatJabat);
  e.janji = std::move(*janji);
  auto balas = e.jabat->tulis(muatanIdentitas(idAplikasi()));
  if (!balas) return gagalkan(e, kGalatJabat);
  Pesan p;
  p.Jenis = "remote_teks";
  p.ID = e.id;
  p.Teks = teksJabat("jenis", *balas);
  abaikan(e.keRelay->Tulis(p));  // a broken relay link is noticed by its reader
  e.keadaan = Keadaan::Jabat;
}

// The viewer's last message: its identity; the session keys follow. Call with e.mu held.
void terimaTerakhir(Entri& e, std::span<const std::uint8_t> m) {
  auto muatan = e.jabat->baca(m);
  if (!muatan || !e.jabat->selesai()) return gagalkan(e, kGalatJabat);
  // janjiDitepati checks the first message's payload against the viewer's key and its last
  // payload. A mismatch fails the handshake even though the pattern itself completed.
  if (!janjiDitepati(e.janji, e.jabat->publikLawan(), *muatan)) {
    return gagalkan(e, kGalatJabat + std::string(": janji pesan pertama tidak ditepati"));
  }
  auto toko = bacaMuatanIdentitas(*muatan);
  if (!toko) return gagalkan(e, kGalatJabat + std::string(": identitas tidak sah"));
  // The sending half is wrapped around the relay link, so the start task's writes are sealed.
  // publikLawan and hash are read before jabat is reset below.
  auto [kirim, terima] = e.jabat->pisah();
  e.hasil = HasilJabat{.jenis = HasilJabat::Jenis::Siap,
                       .ke = std::make_shared<PenulisSandi>(e.keRelay, std::move(kirim)),
                       .toko = *toko,
                       .publik = e.jabat->publikLawan(),
                       .periksa = kodePeriksa(e.jabat->hash())};
  e.terima.emplace(std::move(terima));
  e.jabat.reset();
  e.keadaan = Keadaan::Siap;
  e.cv.notify_all();
}

}  // namespace

TabelJabat::TabelJabat() = default;
TabelJabat::~TabelJabat() = default;

std::shared_ptr<EntriJabat> TabelJabat::cari(std::uint64_t id) {
  std::lock_guard k(mu_);
  auto it = isi_.find(id);
  return it == isi_.end() ? nullptr : it->second;
}

void TabelJabat::daftar(std::uint64_t id, std::shared_ptr<Penulis> keRelay) {
  auto e = std::make_shared<Entri>();
  e->id = id;
  e->keRelay = keRelay;
  // Because of this, a Tanpa result returned by tunggu already carries the plain relay link.
  e->hasil.ke = std::move(keRelay);
  std::lock_guard k(mu_);
  isi_[id] = std::move(e);
}

void TabelJabat::lupakan(std::uint64_t id) {
  std::lock_guard k(mu_);
  isi_.erase(id);
}

HasilJabat TabelJabat::tunggu(std::uint64_t id, std::chrono::milliseconds tawaran,
                              std::chrono::milliseconds batas, std::stop_token henti) {
  auto e = cari(id);
  // An unknown ID gives a default HasilJabat: Tanpa, with a null ke.
  if (!e) return {};
  std::unique_lock k(e->mu);
  auto pergi = [&] {
    return HasilJabat{.jenis = HasilJabat::Jenis::Gagal, .ke = e->keRelay, .galat = kDihentikan};
  };
  // Returns false on time-out or stop. The predicate also wakes on withdrawal. Example: tawaran
  // 2000 ms with no offer gives Tanpa, and saring then drops any late handshake message.
  if (!e->cv.wait_for(k, henti, tawaran,
                      [&] { return e->keadaan != Keadaan::Menunggu || e->dihentikan; })) {
    if (henti.stop_requested()) return pergi();
    e->keadaan = Keadaan::Tanpa;
    catatf("remote %d: penonton tidak menawarkan enkripsi ujung ke ujung", id);
    return e->hasil;
  }
  if (e->dihentikan) return pergi();
  // If the first wait ended with the state already Gagal, this predicate holds at once. A time-out
  // while still in Jabat fails the entry with the time-out text.
  if (!e->cv.wait_for(k, henti, batas,
                      [&] { return e->keadaan != Keadaan::Jabat || e->dihentikan; })) {
    if (henti.stop_requested()) return pergi();
    gagalkan(*e, kGalatJabatHabis);
  }
  // A withdrawal overrides any outcome, even Siap.
  if (e->dihentikan) return pergi();
  return e->hasil;
}

std::string TabelJabat::galat(std::uint64_t id) {
  auto e = cari(id);
  if (!e) return {};
  std::lock_guard k(e->mu);
  // A failure's reason takes precedence over a withdrawal.
  if (e->keadaan == Keadaan::Gagal) return e->hasil.galat;
  return e->dihentikan ? kDihentikan : std::string();
}

Hasil<bool> TabelJabat::saring(Pesan& p) {
  auto e = cari(p.ID);
  // Messages for IDs with no entry pass through unchanged.
  if (!e) return true;
  std::lock_guard k(e->mu);
  // This is checked before the state, so a withdrawal is recorded in every state, including Gagal.
  if (p.Jenis == "remote_henti") {
    // Plain: the relay sends it too. A request whose viewer left is not put to the user.
    e->dihentikan = true;
    e->cv.notify_all();
    return true;
  }
  switch (e->keadaan) {
    case Keadaan::Tanpa:
      if (p.Jenis == "remote_input" && bacaJabat(p.Teks, "t")) return false;  // too late
      return true;
    case Keadaan::Menunggu:
    case Keadaan::Jabat: {
      std::optional<std::vector<std::uint8_t>> m;
      if (p.Jenis == "remote_input") m = bacaJabat(p.Teks, "t");
      if (!m) {
        // Before the offer a viewer that offers none speaks plainly; during the handshake
        // nothing else is expected and nothing is applied.
        return e->keadaan == Keadaan::Menunggu;
      }
      if (e->keadaan == Keadaan::Menunggu) {
        terimaPertama(*e, *m);
      } else {
        terimaTerakhir(*e, *m);
      }
      // On failure the error carries the reason so the caller ends the session. On success the
      // handshake message is consumed.
      if (e->keadaan == Keadaan::Gagal) return gagal(e->hasil.galat);
      return false;
    }
    case Keadaan::Siap:
      // bukaPesan replaces p's content with the opened message. Its failure fails the entry, so
      // every later message falls into the Gagal case.
      if (auto r = bukaPesan(*e->terima, p); !r) {
        gagalkan(*e, r.error().teks);
        return gagal(r.error().teks);
      }
      return true;
    case Keadaan::Gagal:
      // A failed entry drops everything except remote_henti.
      return false;
  }
  return false;
}

}  // namespace kavra
