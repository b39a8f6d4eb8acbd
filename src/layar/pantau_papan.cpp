/*
 * Builds the screen service's clipboard notices. entriPapanFile turns a copied file list into JSON
 * entries. PantauPapan::langkah, called repeatedly by the loop, reads the clipboard's change
 * number at most once per interval and sends at most one notice per change. The number read at
 * construction counts as already handled, so the content present at start is never announced.
 */
#include "layar/pantau_papan.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "dasar/log.h"
#include "layar/teks_layar.h"
#include "platform/masukan.h"
#include "platform/platform.h"

namespace kavra {
namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values, and multi-byte UTF-8 passes through unchanged. This lets "RuzirodivaR-Tempel"
// match kTandaTempel.
std::string kecil(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

nlohmann::json entriPapanFile(const std::vector<std::filesystem::path>& daftar) {
  namespace fs = std::filesystem;
  nlohmann::json hasil = nlohmann::json::array();
  for (const fs::path& p : daftar) {
    const std::string jalur = p.string();
    if (jalur.empty() || kecil(jalur).find(kTandaTempel) != std::string::npos) continue;
    std::error_code ec;
    const fs::file_status st = fs::status(jalur, ec);  // follows links
    if (ec || !fs::exists(st)) continue;
    const bool folder = fs::is_directory(st);
    std::string nama = fs::path(jalur).filename().string();
    // A path ending in a separator, such as "/tmp/a/", has an empty filename, so the parent's name
    // "a" is used instead.
    if (nama.empty()) nama = fs::path(jalur).parent_path().filename().string();
    std::uintmax_t ukuran = 0;
    if (!folder) {
      // A size that cannot be read gives 0 and keeps the entry rather than dropping it.
      ukuran = fs::file_size(jalur, ec);
      if (ec) ukuran = 0;
    }
    hasil.push_back({{"path", jalur},
                     {"nama", folder ? nama + ".zip" : nama},
                     {"ukuran", ukuran},
                     {"folder", false}});
  }
  return hasil;
}

PantauPapan::PantauPapan(Penulis& w, const TeksAtom& tempelTerakhir, std::chrono::nanoseconds jeda,
                         std::chrono::steady_clock::time_point mulai, std::size_t batasTeks)
    : w_(w),
      tempelTerakhir_(tempelTerakhir),
      jeda_(jeda),
      batasTeks_(batasTeks),
      terakhir_(mulai),
      nomor_(kv_papan_nomor()),
      ada_(adaPapan()) {
  // Shared by every instance in the process, so only the first instance without a clipboard writes
  // the log line.
  static std::atomic<bool> dikatakan{false};
  if (!ada_ && !dikatakan.exchange(true)) {
    catat("layar: tidak ada clipboard (tanpa jendela); clipboard tidak diikuti");
  }
}

void PantauPapan::langkah(std::chrono::steady_clock::time_point kini) {
  // The comparison is strict. With a jeda of 0, any forward step of kini passes.
  if (!ada_ || kini - terakhir_ <= jeda_) return;
  terakhir_ = kini;
  // A paste from the viewer that is changing the clipboard: the text it replaces must not pass
  // for a copy, so the change is looked at again next time.
  const std::uint64_t generasi = generasiTempel();
  if (tempelBerjalan()) return;
  const std::int64_t nomor = kv_papan_nomor();
  // nomor_ is advanced before the content is read, so a change whose read yields nothing to send
  // is not looked at again.
  if (nomor == nomor_) return;
  const std::int64_t nomorLama = nomor_;
  nomor_ = nomor;
  if (auto daftar = kv_papan_file_baca()) {
    // With files on the clipboard its text is not looked at.
    nlohmann::json entri = entriPapanFile(*daftar);
    if (!entri.empty()) kirimTeksTuan(w_, {{"jenis", "papan_file"}, {"daftar", std::move(entri)}});
    return;
  }
  auto asli = kv_papan_baca();  // none for a secret text too
  if (!asli) return;
  std::string teks = bersihkanTeksPapan(*asli);
  // An empty cleaned text, or one equal to the viewer's last paste, is treated as an echo and not
  // as a copy.
  if (teks.empty() || teks == tempelTerakhir_.muat()) return;
  // The generation was read before the change check, so a paste that began during this look
  // restores the old number, and the next step re-examines the change.
  if (generasiTempel() != generasi) {
    nomor_ = nomorLama;  // a paste began during this look
    return;
  }
  // The limit applies to the cleaned text's size in bytes.
  if (teks.size() > batasTeks_) {
    catatf("layar: teks clipboard %s melewati batas %s, tidak dikirim", teksUkuran(teks.size()),
           teksUkuran(batasTeks_));
    kirimTeksTuan(w_, {{"jenis", "papan_besar"}, {"ukuran", teks.size()}});
    return;
  }
  kirimTeksTuan(w_, {{"jenis", "papan"}, {"isi", std::move(teks)}});
}

}  // namespace kavra
