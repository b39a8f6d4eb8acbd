#include "penonton/penonton.h"

#include <algorithm>
#include <cstring>

#include "dasar/folder_data.h"
#include "dasar/format.h"
#include "dasar/kelompok_tugas.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/nama.h"
#include "dasar/teks.h"
#include "kodek/bingkai.h"
#include "penonton/rapi_kode.h"
#include "platform/kejadian_tuan.h"
#include "platform/papan_teks.h"
#include "sambung/jaga_diam.h"

namespace kavra {
namespace {

constexpr const char* kTeksPutus = "Sambungan ke server Kavra terputus";

// The answer's entry `kunci` when it is a JSON string, else empty.
std::string teksJawab(const nlohmann::json& j, const char* kunci) {
  if (!j.is_object()) return {};
  auto it = j.find(kunci);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string namaPartner(const nlohmann::json& jawab, const std::string& kode) {
  std::string n = teksJawab(jawab, "komputer");
  return n.empty() ? "Komputer " + kode : n;
}

// Stops and joins a helper task. The session is never destroyed on one of its own helper tasks
// (the owner's contract, see PendengarPenonton): joining there would wait for itself.
void lepasTugas(std::jthread& t) {
  if (!t.joinable()) return;
  t.request_stop();
  t.join();
}

}  // namespace

Penonton::Penonton(SambunganRelay sr, std::string kd, PengaturanPenonton atur)
    : mu_(kanvas_.mu),
      s_(std::move(sr)),
      kode_(std::move(kd)),
      nama_(namaPartner(s_.jawab, kode_)),
      osTujuan_(teksJawab(s_.jawab, "os")),
      atur_(std::move(atur)),
      keSesi_(s_.tulis) {
  dengar({});
}

Penonton::~Penonton() {
  hentikanFile();  // a fetch batch calls back into this session; it ends first
  lepasTugas(penutup_);
  lepasTugas(pengingat_);
  lepasTugas(tugasUjiFile_);
}

void Penonton::dengar(PendengarPenonton d) {
  if (!d.ubah) d.ubah = [] {};
  if (!d.papan) d.papan = [](const std::string&) {};
  if (!d.akhir) d.akhir = [](const std::string&) {};
  if (!d.kursor) d.kursor = [](const std::string&) {};
  dengar_ = std::move(d);
}

std::vector<std::uint8_t> Penonton::salinPiksel() {
  std::lock_guard k(mu_);
  return kanvas_.piksel;
}

CuplikanPenonton Penonton::cuplikan() {
  CuplikanPenonton c;
  std::lock_guard k(mu_);
  c.lebar = kanvas_.lebar;
  c.tinggi = kanvas_.tinggi;
  c.nomor = kanvas_.nomor.muat();
  c.dapat = kanvas_.dapat;
  c.status = status_;
  c.selesai = selesai_;
  c.mutu = mutu_;
  c.mutuNama = mutuNama_;
  c.kursor = kursor_;
  c.monitor = monitor_;
  c.pilihLyr = pilihLyr_;
  c.peringatan = peringatan_;
  c.peringatanJam = peringatanJam_;
  c.kbps = kbps_;
  c.fps = fps_;
  c.ditutup = ditutup_;
  c.sandi = sandi_;
  c.periksa = periksa_;
  c.kunciBerubah = kunciBerubah_;
  return c;
}

std::shared_ptr<GambarBaru> Penonton::ambilGambarBaru() {
  std::lock_guard k(mu_);
  const int w = kanvas_.lebar, h = kanvas_.tinggi;
  if (w <= 0 || h <= 0 || kanvas_.piksel.size() < static_cast<std::size_t>(w) * h * 4) {
    return nullptr;
  }
  Kanvas::Ubahan u = kanvas_.ambilUbahan();
  if (!u.penuh && u.kotak.empty()) return nullptr;
  auto g = std::make_shared<GambarBaru>();
  g->lebar = w;
  g->tinggi = h;
  g->nomor = kanvas_.nomor.muat();
  g->penuh = u.penuh;
  if (u.penuh) {
    g->kotak.push_back({0, 0, w, h});
    g->piksel = kanvas_.piksel;
    return g;
  }
  std::size_t n = 0;
  for (const Kotak& kt : u.kotak) n += static_cast<std::size_t>(kt.lebar()) * kt.tinggi() * 4;
  g->piksel.resize(n);
  std::uint8_t* ke = g->piksel.data();
  const std::uint8_t* asal = kanvas_.piksel.data();
  for (const Kotak& kt : u.kotak) {
    g->kotak.push_back({kt.kiri, kt.atas, kt.lebar(), kt.tinggi()});
    const std::size_t baris = static_cast<std::size_t>(kt.lebar()) * 4;
    for (int y = kt.atas; y < kt.bawah; ++y) {
      std::memcpy(ke, asal + (static_cast<std::size_t>(y) * w + kt.kiri) * 4, baris);
      ke += baris;
    }
  }
  return g;
}

void Penonton::tulisJenis(const char* jenis) {
  auto ke = keSesi();
  if (!ke) return;
  Pesan p;
  p.Jenis = jenis;
  abaikan(ke->Tulis(p));  // a broken link is noticed by the message loop
}

void Penonton::jalankan() {
  auto terakhir = std::make_shared<AngkaAtom>(sekarangNano());
  std::string teksAkhir = kTeksPutus;
  {
    std::stop_source henti;
    std::jthread jaga([this, terakhir, t = henti.get_token()] {
      jagaDiam(s_.mentah, *terakhir, t, atur_.sambung);
    });
    std::jthread statistik([this, t = henti.get_token()] { tugasStatistik(t); });
    try {
      mulaiJabat();
      for (bool lanjut = true; lanjut;) {
        auto p = s_.baca->Baca();
        if (!p) break;
        terakhir->simpan(sekarangNano());
        lanjut = terima(*p, teksAkhir);
      }
    } catch (const std::exception& e) {
      catatf("penonton: galat: %s", e.what());
    } catch (...) {
      catat("penonton: galat tak dikenal");
    }
    henti.request_stop();
  }  // the watchdog and the statistics task are joined here
  s_.mentah->tutup();
  fileSelesai();
  std::string teksSelesai;
  {
    std::lock_guard k(mu_);
    selesai_ = ditutup_ ? std::string() : teksAkhir;
    teksSelesai = selesai_;
  }
  dengar_.ubah();
  dengar_.akhir(teksSelesai);
}

bool Penonton::terima(Pesan& p, std::string& teksAkhir) {
  switch (saringSandi(p, teksAkhir)) {
    case Saring::Lanjut:
      break;
    case Saring::Diambil:
      return true;
    case Saring::Akhir:
      return false;
  }
  if (p.Jenis == "ping") {
    tulisJenis("pong");
  } else if (p.Jenis == "remote_info") {
    {
      std::lock_guard k(mu_);
      status_ = p.Teks;
    }
    dengar_.ubah();
  } else if (p.Jenis == "remote_teks") {
    teks(p.Teks);
  } else if (p.Jenis == "remote_layar") {
    layar(p.Bin);
  } else if (p.Jenis == "remote_selesai") {
    // The link is over; nothing after the host's reason is read.
    s_.mentah->tutup();
    teksAkhir = p.Teks.empty() ? "Vevize selesai" : p.Teks;
    return false;
  }
  return true;
}

void Penonton::layar(const Bita& isi) {
  if (!isi.empty() && isi[0] == 2) {
    potongFile(isi);  // file data: neither counted nor acknowledged
    return;
  }
  byteDetik_.tambah(static_cast<std::int64_t>(isi.size()));
  fpsDetik_.tambah(1);
  if (auto r = kanvas_.gambar(isi.span()); !r) {
    catatf("bingkai rusak: %v", r.error().teks);
    if (kanvas_.ringkasRusak() && !ringkasDilepas_) {
      // The compact stream cannot be trusted again: go on without it and ask for a whole
      // picture, which repaints whatever the lost boxes held.
      ringkasDilepas_ = true;
      jawabTambahan(kodeDibaca());
      std::string opsi;
      {
        std::lock_guard k(mu_);
        opsi = mutu_;
      }
      aturMutu(opsi);
    }
  }
  if (auto sebab = kanvas_.ambilMintaKunci()) {
    // A video stream is lost: its next frame must be a keyframe; the rest goes on.
    catatf("video rusak: %v", *sebab);
    kirim({{"t", kJenisMintaKunci}});
  }
  if (partnerBaru_) {
    // The host let us in: remember its key for the next session.
    if (auto r = DaftarKenal(folderData()).ingat(*partnerBaru_); !r) {
      catatf("penonton: kenalan tidak tersimpan: %v", r.error().teks);
    }
    partnerBaru_.reset();
  }
  if (!ujiFile_) mulaiUjiFile();
  tulisJenis("remote_ack");
  dengar_.ubah();
}

void Penonton::tugasStatistik(std::stop_token henti) {
  std::mutex m;
  std::condition_variable_any cv;
  auto berikut = Jam::now();
  for (;;) {
    // Ticks keep their period; after a stall the next one counts from now.
    berikut = std::max(berikut + atur_.statistik, Jam::now());
    {
      std::unique_lock k(m);
      cv.wait_until(k, henti, berikut, [] { return false; });
      if (henti.stop_requested()) return;
    }
    // What arrives between the reads and the subtraction counts toward the next second.
    const std::int64_t b = byteDetik_.muat();
    const std::int64_t f = fpsDetik_.muat();
    {
      std::lock_guard k(mu_);
      kbps_ = static_cast<int>(b / 1024);
      fps_ = static_cast<int>(f);
    }
    byteDetik_.tambah(-b);
    fpsDetik_.tambah(-f);
    dengar_.ubah();
  }
}

void Penonton::tutup() {
  {
    std::lock_guard k(mu_);
    if (ditutup_) return;
    ditutup_ = true;
  }
  catat("penonton: tutup (Putuskan / jendela ditutup)");
  tulisJenis("remote_henti");
  std::lock_guard g(tugasMu_);
  penutup_ = std::jthread([m = s_.mentah, lama = atur_.tundaTutup](std::stop_token henti) {
    tidur(henti, lama);  // the session going away closes the link at once
    if (m) m->tutup();
  });
}

void Penonton::putuskan() { s_.mentah->tutup(); }

void Penonton::mouse(const KejadianMouse& k) {
  const char* t = k.jenis == JenisMouse::Gerak ? "m" : k.jenis == JenisMouse::Tekan ? "d" : "u";
  nlohmann::json j = {{"t", t}, {"x", k.x}, {"y", k.y}};
  if (k.jenis != JenisMouse::Gerak) j["b"] = static_cast<int>(k.tombol);
  kirim(j);
}

void Penonton::roda(int jumlah) { kirim({{"t", "w"}, {"d", jumlah}}); }

void Penonton::kunci(const KejadianKunci& k) { kirim({{"t", "k"}, {"k", k.kode}, {"u", k.lepas}}); }

void Penonton::cad() { kirim({{"t", "cad"}}); }

void Penonton::pilihMonitor(int n) { kirim({{"t", "layar"}, {"x", n}}); }

void Penonton::tempel(const std::string& teks) {
  // Only what the host would paste leaves: cleaned, and within the size limit.
  const std::string bersih = bersihkanTeksPapan(teks);
  if (bersih.empty()) return;
  if (bersih.size() > atur_.batasTeksPapan) {
    peringatkan(susunTeks(kTeksTempelBesar, teksUkuran(bersih.size())));
    return;
  }
  kirim({{"t", "tempel"}, {"teks", bersih}});
}

void Penonton::kirim(const nlohmann::json& kejadian) {
  const std::string json = kejadian.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string t = teksJawab(kejadian, "t");
  if (t == "tempel") {
    catatf("penonton: tempel teks (%d huruf) ke komputer itu",
           jumlahKodeTitik(teksJawab(kejadian, "teks")));
  } else if (!env("REMOTE_KAVRA_DATA").empty() && t != "m" && t != "file_isi" && t != "file_ack") {
    // File data and its acknowledgements stay out of the test log: one line per chunk.
    catatf("uji: kirim %s", json);
  }
  auto ke = keSesi();
  if (!ke) return;
  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = json;
  abaikan(ke->Tulis(p));  // a broken link is noticed by the message loop
}

void Penonton::aturMutu(std::string_view opsi) {
  {
    std::lock_guard k(mu_);
    mutu_ = opsi;
  }
  auto ke = keSesi();
  if (!ke) return;
  Pesan p;
  p.Jenis = "remote_opsi";
  p.Teks = std::string(opsi);
  abaikan(ke->Tulis(p));  // a broken link is noticed by the message loop
}

void Penonton::ingatkanNanti() {
  std::lock_guard g(tugasMu_);
  ingatPada_ = Jam::now() + atur_.ulangPeringatan;
  if (!pengingat_.joinable()) {
    pengingat_ = std::jthread([this](std::stop_token henti) {
      std::unique_lock k(tugasMu_);
      while (!henti.stop_requested()) {
        const Waktu t = ingatPada_;
        // Wait for the deadline; a later warning moves it.
        if (tugasCv_.wait_until(k, henti, t, [&] { return ingatPada_ != t; })) continue;
        if (henti.stop_requested()) return;
        ingatPada_ = Waktu::max();
        k.unlock();
        dengar_.ubah();
        k.lock();
      }
    });
  }
  tugasCv_.notify_all();
}

void Penonton::mulaiUjiFile() {
  auto jalur = daftarUjiFile();
  if (jalur.empty()) return;
  ujiFile_ = true;
  std::lock_guard g(tugasMu_);
  tugasUjiFile_ = std::jthread([this, jalur = std::vector<std::filesystem::path>(
                                          jalur.begin(), jalur.end())] { kirimFiles(jalur); });
}

std::vector<std::string> daftarUjiFile() {
  const std::string daftar = env("REMOTE_KAVRA_UJI_FILE");
  if (daftar.empty() || env("REMOTE_KAVRA_DATA").empty()) return {};
  std::vector<std::string> hasil;
  std::size_t awal = 0;
  for (;;) {
    std::size_t titik = daftar.find(';', awal);
    hasil.push_back(daftar.substr(awal, titik - awal));
    if (titik == std::string::npos) break;
    awal = titik + 1;
  }
  return hasil;
}

Hasil<std::shared_ptr<Penonton>> sambungPenonton(const std::string& kode,
                                                 const PengaturanPenonton& atur,
                                                 std::stop_token henti) {
  auto info = infoKomputer();
  info["kode"] = kode;
  info["opsi"] = "otomatis";
  auto s = sambungTamu({"lihat"}, info, atur.sambung, henti);
  if (!s) {
    if (adalahTolak(s.error())) return gagal(s.error());
    return gagal(susunTeks("Tidak bisa tersambung ke server Kavra. Periksa internet. (%s)",
                           potongKodeTitik(s.error().teks, 80)));
  }
  return std::make_shared<Penonton>(std::move(*s), kode, atur);
}

}  // namespace kavra
