#include "sambung/sambung_tamu.h"

#include "dasar/id_aplikasi.h"
#include "dasar/versi.h"
#include "protokol/sambungan.h"
#include "sambung/buka_relay.h"

namespace kavra {
namespace {

constexpr std::size_t kBufferBaca = 65536;

// Greets over one opened relay connection. A refusal comes back as galatTolak; the caller closes
// the raw connection on every error.
Hasil<SambunganRelay> salam(const RelayTerbuka& relay, const Pesan& halo,
                            const PengaturanSambung& p) {
  SambunganRelay s;
  s.mentah = relay.mentah;
  s.tulis = std::make_shared<Penulis>(std::make_shared<Sambungan>(relay.pesan, p.batas));
  s.baca =
      std::make_shared<Pembaca>(std::make_shared<Sambungan>(relay.pesan, p.batas), kBufferBaca);
  if (auto r = s.tulis->Tulis(halo); !r) return gagal(r.error());
  auto jawab = s.baca->Baca();
  if (!jawab) return gagal(jawab.error());
  if (jawab->Jenis != "siap") return gagal(galatTolak(jawab->Teks));
  // A "pesan" that is not a JSON object still admits the caller, with an empty answer.
  auto j = nlohmann::json::parse(jawab->Teks, nullptr, false);
  if (j.is_object()) s.jawab = std::move(j);
  return s;
}

}  // namespace

Pesan pesanHaloTamu(const std::vector<std::string>& fitur,
                    const std::map<std::string, std::string>& info) {
  Pesan halo;
  halo.Jenis = "halo_tamu";
  halo.Versi = kVersi;
  halo.Toko = idAplikasi();
  halo.Fitur = fitur;
  // std::map keeps the keys sorted; invalid UTF-8 is replaced rather than thrown.
  halo.Teks = nlohmann::json(info).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return halo;
}

Hasil<SambunganRelay> sambungTamuKe(const std::vector<std::string>& alamat,
                                    const std::vector<std::string>& fitur,
                                    const std::map<std::string, std::string>& info,
                                    const PengaturanSambung& p, std::stop_token henti) {
  Galat terakhir("alamat server kosong");
  for (const auto& a : alamat) {
    if (henti.stop_requested()) return gagal("dihentikan");
    auto relay = bukaRelay(a, p);
    if (!relay) {
      terakhir = relay.error();
      continue;
    }
    Hasil<SambunganRelay> s;
    {
      std::stop_callback tutup(henti, [m = relay->mentah] { m->tutup(); });
      s = salam(*relay, pesanHaloTamu(fitur, info), p);
    }
    if (henti.stop_requested()) {
      relay->mentah->tutup();
      return gagal("dihentikan");
    }
    if (s) return s;
    relay->mentah->tutup();
    if (adalahTolak(s.error())) return gagal(s.error());
    terakhir = s.error();
  }
  return gagal(terakhir);
}

Hasil<SambunganRelay> sambungTamu(const std::vector<std::string>& fitur,
                                  const std::map<std::string, std::string>& info,
                                  const PengaturanSambung& p, std::stop_token henti) {
  return sambungTamuKe(daftarRelay(), fitur, info, p, henti);
}

}  // namespace kavra
