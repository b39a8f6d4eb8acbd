#include "tuan/izin.h"

#include "dasar/jembatan_ui.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "tuan/tampilan_tuan.h"

namespace kavra {
namespace {

using Jawab = std::shared_ptr<Antrian<bool>>;

// Takes the pending answer slot and clears the pending fields; null when nothing is pending.
// Call with the lock held.
Jawab ambilTertunda(TampilanTuan& t) {
  Jawab q = std::move(t.izinJawab);
  t.izinJawab.reset();
  t.isi.izinNama.clear();
  t.isi.izinPeriksa.clear();
  t.isi.izinPeringatan.clear();
  return q;
}

void jawabDengan(bool izinkan, bool catatBaris) {
  if (catatBaris) catatf("izin dijawab: %v", izinkan);
  auto& t = tampilanTuan();
  Jawab q;
  {
    std::lock_guard kunci(t.mu);
    q = ambilTertunda(t);
  }
  // Only the caller that found the slot puts into it, so there is room.
  if (q) q->taruh(izinkan);
  panggilKaitUI();
}

bool diberiOtomatis() { return modeUji() && env("REMOTE_KAVRA_UJI_IZIN") == "1"; }

}  // namespace

JawabanIzin tanyaIzin(const std::string& nama, std::uint64_t id, std::chrono::milliseconds batas,
                      const KeteranganIzin& ket) {
  auto q = std::make_shared<Antrian<bool>>(1);
  auto& t = tampilanTuan();
  {
    std::lock_guard kunci(t.mu);
    if (!t.isi.izinNama.empty() || t.izinJawab || !t.isi.remoteNama.empty()) {
      return JawabanIzin::Sibuk;
    }
    if (ket.otomatisBoleh && diberiOtomatis()) return JawabanIzin::Diizinkan;
    t.isi.izinNama = nama;
    t.isi.izinPeriksa = ket.periksa;
    t.isi.izinPeringatan = ket.peringatan;
    t.isi.izinID = id;
    t.izinJawab = q;
    t.isi.izinBatas = Jam::now() + batas;
  }
  panggilKaitUI();
  kv_utama_depan(1);

  std::optional<bool> jawab = q->ambil(batas);
  bool diambilLain = false;
  {
    std::lock_guard kunci(t.mu);
    if (t.izinJawab == q) {
      ambilTertunda(t);
    } else {
      diambilLain = true;
    }
  }
  // An answer that took the slot just as the time ran out is on its way: it is put right after
  // the slot is taken, so it arrives at once.
  if (!jawab && diambilLain) jawab = q->ambil(std::chrono::seconds(1));
  panggilKaitUI();
  kv_utama_depan(0);

  if (!jawab) return JawabanIzin::TanpaJawaban;
  return *jawab ? JawabanIzin::Diizinkan : JawabanIzin::Ditolak;
}

std::string teksJawabanIzin(JawabanIzin j) {
  switch (j) {
    case JawabanIzin::Diizinkan:
      return "";
    case JawabanIzin::Sibuk:
      return kIzinSibuk;
    case JawabanIzin::Ditolak:
      return kIzinDitolak;
    case JawabanIzin::TanpaJawaban:
      return kIzinHabis;
  }
  return kIzinDitolak;
}

void jawabIzin(bool izinkan) { jawabDengan(izinkan, true); }

void batalIzin() { jawabDengan(false, false); }

bool batalIzinUntuk(std::uint64_t id) {
  auto& t = tampilanTuan();
  Jawab q;
  {
    std::lock_guard kunci(t.mu);
    if (!t.izinJawab || t.isi.izinID != id) return false;
    q = ambilTertunda(t);
  }
  q->taruh(false);
  panggilKaitUI();
  return true;
}

}  // namespace kavra
