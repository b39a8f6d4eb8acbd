// Installation of the backend and the capture, clipboard and permission operations of the seam.
// The injection operations live in suntik.cpp.
#include "platform/platform.h"

#include <algorithm>
#include <atomic>

#include "platform/suntik.h"

namespace kavra {
namespace {

// Both pointers are atomic shared_ptrs. Each operation loads one once and keeps the local copy, so
// a concurrent pasangPlatform or pasangPapan cannot free the object while a call is using it.
std::atomic<std::shared_ptr<PlatformAsli>> gPlatform;
std::atomic<std::shared_ptr<PapanAsli>> gPapan;

// Returned by teksPlatform when no backend is installed.
const TeksPlatform kTeksNetral = {
    "Linux",
    "Linux itu belum memberi izin Perekaman Layar untuk Vevize Kavra",
    "Linux itu belum memberi izin Aksesibilitas: layar terlihat, tetapi mouse & keyboard belum "
    "bisa dikendalikan",
    "tangkap layar Linux gagal (%d)",
    "kirim / ambil file belum tersedia di Linux",
    "",
    "",
};

// At most 16 displays are reported, whatever room the caller's spans have.
constexpr int kMaksLayar = 16;

int keInt(double v) {
  // NaN (v != v) becomes 0. Anything at or below -2^31, including -infinity, becomes INT_MIN;
  // anything at or above 2^31 - 1 becomes INT_MAX; everything else is truncated toward zero, so
  // 1919.7 gives 1919.
  if (!(v > -2147483648.0)) return v != v ? 0 : -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

void pasangPlatform(std::shared_ptr<PlatformAsli> p) { gPlatform.store(std::move(p)); }
std::shared_ptr<PlatformAsli> platformTerpasang() { return gPlatform.load(); }
void pasangPapan(std::shared_ptr<PapanAsli> p) { gPapan.store(std::move(p)); }
bool adaPapan() { return gPapan.load() != nullptr; }

TeksPlatform teksPlatform() {
  auto p = gPlatform.load();
  return p ? p->teks() : kTeksNetral;
}

int kv_daftar_monitor(std::span<int> lebar, std::span<int> tinggi, int& utama) {
  utama = 0;
  auto p = gPlatform.load();
  if (!p) return 0;
  auto d = p->daftarLayar();
  // The count copied is the smallest of the two span sizes, 16, and the number of displays the
  // backend lists.
  const std::size_t maks = std::min({lebar.size(), tinggi.size(), std::size_t{kMaksLayar}});
  const std::size_t n = std::min(d.layar.size(), maks);
  for (std::size_t i = 0; i < n; ++i) {
    lebar[i] = keInt(d.layar[i].lebar);
    tinggi[i] = keInt(d.layar[i].tinggi);
  }
  // A primary index outside the copied range leaves `utama` at 0.
  if (d.utama >= 0 && static_cast<std::size_t>(d.utama) < n) utama = d.utama;
  return static_cast<int>(n);
}

int kv_tangkap_mulai(int indeks, int& lebar, int& tinggi) {
  auto p = gPlatform.load();
  if (!p) return 1;
  auto m = p->tangkapMulai(indeks);
  // The bounds are written out, and passed to aturBatasLayar, only when the backend reports them;
  // otherwise `lebar` and `tinggi` are left as the caller passed them.
  if (m.adaBatas) {
    lebar = keInt(m.batas.lebar);
    tinggi = keInt(m.batas.tinggi);
    aturBatasLayar(m.batas);
  }
  // With no backend the result is 1; otherwise it is the backend's own code.
  return m.kode;
}

int kv_tangkap_ambil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) {
  auto p = gPlatform.load();
  if (!p || lebar <= 0 || tinggi <= 0) return -1;
  // The buffer must hold lebar × tinggi × 4 bytes. Dividing the size avoids overflowing the
  // product, and is exact despite truncation: 1920 × 1080 needs at least 8,294,400 bytes.
  if (tujuan.size() / 4 / static_cast<std::size_t>(lebar) < static_cast<std::size_t>(tinggi)) {
    return -1;
  }
  return p->tangkapAmbil(tujuan, lebar, tinggi);
}

int kv_tangkap_ambil_ubah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                          std::vector<KotakAsli>& ubah) {
  // Cleared first so that every early return leaves an empty list of changed boxes.
  ubah.clear();
  auto p = gPlatform.load();
  if (!p || lebar <= 0 || tinggi <= 0) return -1;
  if (tujuan.size() / 4 / static_cast<std::size_t>(lebar) < static_cast<std::size_t>(tinggi)) {
    return -1;
  }
  return p->tangkapAmbilUbah(tujuan, lebar, tinggi, sebagian, ubah);
}

void kv_tangkap_pemberitahu(std::function<void()> f) {
  if (auto p = gPlatform.load()) p->tangkapPemberitahu(std::move(f));
}

void kv_tangkap_henti() {
  if (auto p = gPlatform.load()) p->tangkapHenti();
}

bool kv_tangkap_ukuran(int& lebar, int& tinggi) {
  auto p = gPlatform.load();
  return p && p->tangkapUkuran(lebar, tinggi);
}

std::optional<std::string> kv_tangkap_berakhir() {
  auto p = gPlatform.load();
  return p ? p->tangkapBerakhir() : std::nullopt;
}

bool kv_tanya_desktop() {
  auto p = gPlatform.load();
  return p && p->tanyaDesktop();
}

std::int64_t kv_papan_nomor() {
  auto p = gPapan.load();
  // With no clipboard installed, the counter reads 0.
  return p ? p->nomor() : 0;
}

std::optional<std::string> kv_papan_baca() {
  auto p = gPapan.load();
  return p ? p->baca() : std::nullopt;
}

bool kv_papan_atur(std::string_view teks) {
  auto p = gPapan.load();
  return p && p->atur(std::string(teks));
}

std::optional<std::vector<std::filesystem::path>> kv_papan_file_baca() {
  auto p = gPapan.load();
  return p ? p->fileBaca() : std::nullopt;
}

bool kv_papan_file_atur(const std::vector<std::filesystem::path>& daftar) {
  auto p = gPapan.load();
  return p && p->fileAtur(daftar);
}

int kv_izin_layar() {
  auto p = gPlatform.load();
  return p && p->izinLayar() ? 1 : 0;
}

int kv_izin_akses() {
  auto p = gPlatform.load();
  return p && p->izinAkses() ? 1 : 0;
}

void kv_minta_izin() {
  if (auto p = gPlatform.load()) p->mintaIzin();
}

std::string kv_pesan_izin() {
  auto p = gPlatform.load();
  return p ? p->pesanIzin() : std::string();
}

bool kv_papan_tersedia() {
  auto p = gPlatform.load();
  // With no backend installed the clipboard counts as available; otherwise the result is the
  // backend's answer.
  return !p || p->papanTersedia();
}

}  // namespace kavra
