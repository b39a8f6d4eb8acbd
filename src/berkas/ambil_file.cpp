// The viewer's fetch of one host path.
#include <system_error>

#include "berkas/teks_file.h"
#include "berkas/tempat.h"
#include "berkas/urus_file_penonton.h"
#include "dasar/format.h"
#include "dasar/koneksi.h"

namespace kavra {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Hasil<fs::path> UrusFilePenonton::ambilSatu(const std::string& pathTuan, const fs::path& tujuan,
                                            int posisi, int jumlah, bool* folder) {
  abaikan(buatFolder(tujuan));  // a failure shows when the file cannot be created
  auto [id, q] = baru();
  std::shared_ptr<Antrian<std::string>> selesai;
  {
    std::lock_guard k(mu_);
    Ambil a;
    a.tujuan = tujuan;
    selesai = a.selesai;
    if (tutup_) selesai->tutup();
    ambil_[id] = std::move(a);
  }
  kirim_({{"t", "file_ambil"}, {"id", id}, {"path", pathTuan}});
  Json j = tungguJawab(*q, atur_.batasAmbil);
  std::string alasan;
  fs::path lokal;
  if (j.value("jenis", "") == "file_info") {
    if (folder) {
      auto it = j.find("folder");
      *folder = it != j.end() && it->is_boolean() && it->get<bool>();
    }
    std::shared_ptr<Fd> f;
    {
      std::lock_guard k(mu_);
      f = ambil_[id].f;
      lokal = ambil_[id].path;
    }
    if (!f) {
      // Never created, or already ended by a chunk that went too far.
      auto t = selesai->coba();
      if (!t) kirim_({{"t", "file_batal"}, {"id", id}});
      alasan = t ? *t : std::string(kGagalBuatLokal);
    } else {
      kabar_(susunTeks("Mengambil %s (%d/%d)…", lokal.filename().string(), posisi, jumlah));
      // The first of: the time limit, the host's end or failure, a local write failure.
      const auto batas = Jam::now() + atur_.batasAmbilSelesai;
      for (bool lanjut = true; lanjut;) {
        lanjut = false;
        if (auto t = selesai->coba()) {
          alasan = *t;
        } else if (auto r = q->ambil(std::chrono::milliseconds(20))) {
          if (r->value("jenis", "") != "file_habis") {
            alasan = r->value("pesan", "");
            if (alasan.empty()) alasan = "gagal";
          }
        } else if (selesai->tertutup() || q->tertutup()) {
          alasan = kTidakMenjawab;
        } else if (Jam::now() >= batas) {
          alasan = kTerlaluLama;
        } else {
          lanjut = true;
        }
      }
      std::lock_guard k(mu_);
      ambil_[id].f.reset();  // a chunk after the end finds no file
    }
  } else {
    alasan = j.value("pesan", "");
    if (alasan.empty()) alasan = "gagal";
  }
  {
    std::lock_guard k(mu_);
    ambil_.erase(id);
  }
  lepas(id);
  if (!alasan.empty()) {
    std::error_code ec;
    if (!lokal.empty()) fs::remove(lokal, ec);
    return gagal(alasan);
  }
  return lokal;
}

}  // namespace kavra
