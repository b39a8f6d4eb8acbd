// The host agent's access request.
#include "tuan/izin.h"

#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "tuan/agen_tuan.h"

namespace kavra {
namespace {

bool diberiOtomatis() { return modeUji() && env("REMOTE_KAVRA_UJI_IZIN") == "1"; }

}  // namespace

std::shared_ptr<Antrian<bool>> AgenTuan::ambilTertunda() {
  auto q = std::move(izinJawab_);
  izinJawab_.reset();
  tampilan_.izinNama.clear();
  tampilan_.izinPeriksa.clear();
  tampilan_.izinPeringatan.clear();
  return q;
}

void AgenTuan::jawabDengan(bool izinkan, bool catatBaris) {
  if (catatBaris) catatf("izin dijawab: %v", izinkan);
  std::shared_ptr<Antrian<bool>> q;
  {
    std::lock_guard kunci(tampilanMu_);
    q = ambilTertunda();
  }
  // Only the caller that found the slot puts into it, so there is room.
  if (q) q->taruh(izinkan);
  kabari();
}

JawabanIzin AgenTuan::tanyaIzin(const std::string& nama, std::uint64_t id,
                                std::chrono::milliseconds batas, const KeteranganIzin& ket,
                                std::stop_token henti) {
  auto q = std::make_shared<Antrian<bool>>(1);
  {
    std::lock_guard kunci(tampilanMu_);
    if (!tampilan_.izinNama.empty() || izinJawab_ || !tampilan_.remoteNama.empty()) {
      return JawabanIzin::Sibuk;
    }
    if (ket.otomatisBoleh && diberiOtomatis()) return JawabanIzin::Diizinkan;
    tampilan_.izinNama = nama;
    tampilan_.izinPeriksa = ket.periksa;
    tampilan_.izinPeringatan = ket.peringatan;
    tampilan_.izinID = id;
    izinJawab_ = q;
    tampilan_.izinBatas = Jam::now() + batas;
  }
  kabari();
  perhatian(true);

  std::optional<bool> jawab;
  {
    // Registered once the request is up: a stop raised before runs it at once.
    std::stop_callback batal(henti, [this, id] { batalIzinUntuk(id); });
    jawab = q->ambil(batas);
  }
  bool diambilLain = false;
  {
    std::lock_guard kunci(tampilanMu_);
    if (izinJawab_ == q) {
      ambilTertunda();
    } else {
      diambilLain = true;
    }
  }
  // An answer that took the slot just as the time ran out is on its way: it is put right after
  // the slot is taken, so it arrives at once.
  if (!jawab && diambilLain) jawab = q->ambil(std::chrono::seconds(1));
  kabari();
  perhatian(false);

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

void AgenTuan::jawabIzin(bool izinkan) { jawabDengan(izinkan, true); }

void AgenTuan::batalIzin() { jawabDengan(false, false); }

bool AgenTuan::batalIzinUntuk(std::uint64_t id) {
  std::shared_ptr<Antrian<bool>> q;
  {
    std::lock_guard kunci(tampilanMu_);
    if (!izinJawab_ || tampilan_.izinID != id) return false;
    q = ambilTertunda();
  }
  q->taruh(false);
  kabari();
  return true;
}

}  // namespace kavra
