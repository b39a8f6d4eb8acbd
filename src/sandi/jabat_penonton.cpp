/*
 * Drives the viewer's side as the XX initiator. mulai writes message 1, whose payload promises the
 * payload of message 3. jawab reads the host's message 2, checks its identity payload, writes
 * message 3 and splits the transport ciphers.
 */
#include "sandi/jabat_penonton.h"

#include "sandi/kode_periksa.h"
#include "sandi/saluran_sandi.h"

namespace kavra {

Hasil<JabatPenonton> JabatPenonton::mulai(const PasanganKunci& kunci, const std::string& toko) {
  auto j = JabatXX::pemrakarsa(kunci, kPrologSandi);
  if (!j) return gagal(j.error());
  JabatPenonton p(std::move(*j));
  // The last message's payload is fixed now and promised in the first.
  p.muatan3_ = muatanPenonton(toko);
  // No key is mixed in before message 1, so this promise travels unencrypted and is only hashed.
  auto m = p.jabat_.tulis(janjiPenonton(kunci.publik, p.muatan3_));
  if (!m) return gagal(m.error());
  p.pesan1_ = std::move(*m);
  return p;
}

Hasil<JabatPenonton::Selesai> JabatPenonton::jawab(std::span<const std::uint8_t> pesan2) {
  auto muatan = jabat_.baca(pesan2);
  if (!muatan) return gagal(muatan.error());
  auto toko = bacaMuatanIdentitas(*muatan);
  if (!toko) return gagal("identitas komputer itu tidak sah");
  auto m3 = jabat_.tulis(muatan3_);
  if (!m3) return gagal(m3.error());
  // Splitting before all three messages would give throwaway keys, and this check stops that.
  if (!jabat_.selesai()) return gagal("jabat tangan belum selesai");
  auto [kirim, terima] = jabat_.pisah();
  return Selesai{.pesan3 = std::move(*m3),
                 .toko = *toko,
                 .publik = jabat_.publikLawan(),
                 .periksa = kodePeriksa(jabat_.hash()),
                 .kirim = std::move(kirim),
                 .terima = std::move(terima)};
}

}  // namespace kavra
