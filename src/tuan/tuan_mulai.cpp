#include "tuan/tuan_mulai.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "dasar/acak.h"
#include "dasar/folder_data.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/teks.h"
#include "jaringan/pendengar_tcp.h"
#include "protokol/pembaca.h"
#include "protokol/sambungan.h"
#include "sandi/kenalan.h"
#include "sandi/saluran_sandi.h"
#include "tuan/agen_tuan.h"
#include "tuan/pembantu_layar.h"
#include "tuan/sesi_remote.h"

namespace kavra {
namespace {

void kirim(Penulis& ke, const char* jenis, std::uint64_t id, const std::string& teks) {
  Pesan p;
  p.Jenis = jenis;
  p.ID = id;
  p.Teks = teks;
  // A broken relay link is noticed by the registration loop, which reads it.
  abaikan(ke.Tulis(p));
}

// Forwards the screen service's messages to the relay until reading fails. Returns the session's
// end reason.
std::string teruskan(SesiRemote& s, Pembaca& baca, const PengaturanTuan& atur) {
  std::string alasan = "pembantu layar berhenti";
  auto awal = Jam::now();
  std::int64_t gambar = 0, bita = 0;
  for (;;) {
    auto p = baca.Baca();
    if (!p) {
      catatf("remote %d: sambungan pembantu layar putus: %v", s.id, p.error().teks);
      return alasan;
    }
    auto kini = Jam::now();
    auto jendela = modeUji() ? std::min(atur.jendelaStatistikUji, atur.jendelaStatistik)
                             : atur.jendelaStatistik;
    if (kini - awal > jendela) {
      auto detik = std::chrono::round<std::chrono::seconds>(kini - awal);
      catatf("remote %d: %d gambar %d KB dalam %v", s.id, gambar, bita / 1024, detik);
      awal = kini;
      gambar = bita = 0;
    }
    if (p->Jenis == "info") {
      catatf("remote %d info: %s", s.id, p->Teks);
      kirim(*s.keRelay, "remote_info", s.id, p->Teks);
    } else if (p->Jenis == "teks") {
      s.fileCatatPapan(p->Teks);  // what the viewer may fetch: only what it is offered
      kirim(*s.keRelay, "remote_teks", s.id, p->Teks);
    } else if (p->Jenis == "galat") {
      catatf("remote %d galat: %s", s.id, p->Teks);
      alasan = p->Teks;
    } else if (p->Jenis == "layar") {
      // The frame's buffer is this loop's alone: the session's writer may seal it in place.
      if (!s.keRelay->TulisBinerUbah("remote_layar", s.id, p->Bin.ubahDiTempat())) {
        alasan = "sambungan ke server Kavra putus";
        s.henti(alasan);
        continue;
      }
      ++gambar;
      bita += static_cast<std::int64_t>(p->Bin.size());
    }
  }
}

// What the prompt says about the encryption: the check string, and a warning for a plain
// session or a known partner whose key changed (who is then never let in without asking).
KeteranganIzin keteranganIzin(const HasilJabat& e2e) {
  KeteranganIzin k;
  if (e2e.jenis != HasilJabat::Jenis::Siap) {
    k.peringatan = kTanpaSandi;
    return k;
  }
  k.periksa = e2e.periksa;
  if (DaftarKenal(folderData()).periksa(e2e.toko, e2e.publik) == StatusKenal::Berubah) {
    catatf("peringatan: kunci %s berubah", e2e.toko);
    k.peringatan = kKunciBerubah;
    k.otomatisBoleh = false;
  }
  return k;
}

// Remembers an allowed partner's key, keeping what the viewer role knows of it.
void ingatPartner(const HasilJabat& e2e, const std::string& nama) {
  DaftarKenal kenal(folderData());
  Kenalan k{.toko = e2e.toko, .publik = e2e.publik, .nama = nama, .kode = {}};
  if (auto lama = kenal.cari(e2e.toko)) k.kode = lama->kode;
  if (auto r = kenal.ingat(k); !r) catatf("kenalan tidak tersimpan: %v", r.error().teks);
}

// Steps of one session start; a failure before the session runs is sent as "remote_selesai".
void mulaiSesi(AgenTuan& agen, const std::shared_ptr<Penulis>& keRelay, const Pesan& minta,
               std::stop_token henti) {
  const PengaturanTuan& atur = agen.pengaturan();
  const std::uint64_t id = minta.ID;
  const HasilJabat e2e = agen.jabat().tunggu(id, atur.tungguTawaranSandi, atur.batasJabat, henti);
  if (henti.stop_requested()) return kirim(*keRelay, "remote_selesai", id, kAlasanDitutup);
  if (e2e.jenis == HasilJabat::Jenis::Gagal) {
    return kirim(*keRelay, "remote_selesai", id, e2e.galat);
  }
  if (e2e.jenis == HasilJabat::Jenis::Siap) {
    catatf("remote %d: terenkripsi ujung ke ujung, kode pemeriksa %s", id, e2e.periksa);
  }
  // From here every message of the session goes through the session's writer.
  const std::shared_ptr<Penulis> keSesi = e2e.ke;
  auto selesai = [&](const std::string& alasan) { kirim(*keSesi, "remote_selesai", id, alasan); };
  std::string nama = rapikanSpasi(minta.Nama);
  if (nama.empty()) nama = "Komputer lain";
  kirim(*keSesi, "remote_info", id, "Menunggu izin dari pengguna komputer itu…");
  // the viewer left
  if (std::string g = agen.jabat().galat(id); !g.empty()) return selesai(g);
  const JawabanIzin jawab = agen.tanyaIzin(nama, id, atur.batasIzin, keteranganIzin(e2e), henti);
  if (std::string g = agen.jabat().galat(id); !g.empty()) return selesai(g);
  if (henti.stop_requested()) return selesai(kAlasanDitutup);
  if (jawab != JawabanIzin::Diizinkan) return selesai(teksJawabanIzin(jawab));
  if (e2e.jenis == HasilJabat::Jenis::Siap) ingatPartner(e2e, nama);
  agen.hentiSemua("diganti sesi remote baru");

  auto dengar = PendengarTcp::dengar("127.0.0.1", 0);
  if (!dengar) return selesai("tidak bisa membuka port lokal: " + dengar.error().teks);
  // A stop closes the listener, and then the service's connection: every wait below ends.
  std::stop_callback tutupDengar(henti, [&] { (*dengar)->tutup(); });
  const std::string kunci = acakHeks(16);
  std::error_code ec;
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return selesai("lokasi program tidak diketahui: " + ec.message());
  const MulaiLayar mulai{.program = program.string(),
                         .alamat = "127.0.0.1:" + std::to_string((*dengar)->port()),
                         .kunci = kunci,
                         .opsi = minta.Teks.empty() ? "otomatis" : minta.Teks,
                         .namaPeminta = nama};
  if (auto ok = jalankanPembantuLayar(agen, mulai); !ok) {
    return selesai(ok.error().teks);
  }
  auto conn = (*dengar)->terima(Jam::now() + atur.batasTerima);
  if (!conn) return selesai("pembantu layar tidak tersambung dalam 20 detik");
  std::stop_callback tutupConn(henti, [c = *conn] { c->tutup(); });

  auto baca = std::make_unique<Pembaca>(*conn, 65536);
  (*conn)->aturBatasBaca(Jam::now() + atur.batasHalo);
  auto halo = baca->Baca();
  (*conn)->aturBatasBaca(tanpaBatas);
  if (!halo || halo->Jenis != "layar_halo" || !samaWaktuTetap(halo->Kunci, kunci)) {
    (*conn)->tutup();
    return selesai("pembantu layar tidak sah");
  }
  // Writes towards the service have a time limit, so a stalled service cannot hold the relay
  // reading task for ever.
  auto ke = std::make_shared<Penulis>(std::make_shared<Sambungan>(*conn, atur.sambung.batas));
  auto sesi = std::make_shared<SesiRemote>(agen, id, nama, ke, *conn, keSesi);
  agen.daftarkanSesi(sesi);

  catatf("remote %d dimulai oleh %s (%s)%s", id, nama, halo->Teks,
         e2e.jenis == HasilJabat::Jenis::Siap ? ", terenkripsi ujung ke ujung" : "");
  kirim(*keSesi, "remote_info", id, "tersambung: " + halo->Teks);
  std::string alasan = teruskan(*sesi, *baca, atur);
  sesi->henti(alasan);
}

}  // namespace

bool samaWaktuTetap(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char beda = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    beda |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return beda == 0;
}

void tuanMulai(AgenTuan& agen, std::shared_ptr<Penulis> keRelay, Pesan permintaan,
               std::stop_token henti) {
  struct Lupakan {
    TabelJabat& jabat;
    std::uint64_t id;
    ~Lupakan() { jabat.lupakan(id); }
  } lupakan{agen.jabat(), permintaan.ID};
  try {
    mulaiSesi(agen, keRelay, permintaan, henti);
  } catch (const std::exception& e) {
    catatf("PANIK remote: %v", e.what());
    kirim(*keRelay, "remote_selesai", permintaan.ID, std::string("galat: ") + e.what());
  } catch (...) {
    catatf("PANIK remote: %v", "kegagalan tidak dikenal");
    kirim(*keRelay, "remote_selesai", permintaan.ID, "galat: kegagalan tidak dikenal");
  }
}

}  // namespace kavra
