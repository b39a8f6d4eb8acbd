// The viewer's fetch batch: every file the remote user copied, one after the other, into the
// download folder.
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "berkas/nama_file.h"
#include "berkas/simpan_folder.h"
#include "berkas/teks_file.h"
#include "berkas/tempat.h"
#include "berkas/urus_file_penonton.h"
#include "dasar/format.h"
#include "dasar/log.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Lower-case form of the paste area's folder name; files pasted from this viewer carry it.
constexpr std::string_view kTandaAreaTempel = "ruzirodivar-tempel";

// Takes the path by value so it can be lower-cased in place. The match is a substring search over
// the whole path, so the mark counts at any directory level.
bool diAreaTempel(std::string p) {
  std::ranges::transform(p, p.begin(), [](unsigned char c) { return std::tolower(c); });
  return p.find(kTandaAreaTempel) != std::string::npos;
}

// For a path ending in '/', filename() is empty, so the last directory's name is used instead:
// "/home/a/docs/" gives "docs".
std::string namaAkhir(const std::string& jalurTuan) {
  const fs::path p(jalurTuan);
  std::string n = p.filename().string();
  return n.empty() ? p.parent_path().filename().string() : n;
}

std::string gabung(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
  return s;
}

}  // namespace

// Skips entries that are not objects, lack a string path, have an empty path or lie in the paste
// area, so files pasted from this viewer are not offered back.
std::vector<std::string> jalurPapanFile(const Json& j) {
  std::vector<std::string> v;
  auto d = j.find("daftar");
  if (d == j.end() || !d->is_array()) return v;
  for (const auto& e : *d) {
    if (!e.is_object()) continue;
    auto p = e.find("path");
    if (p == e.end() || !p->is_string()) continue;
    std::string s = p->get<std::string>();
    if (!s.empty() && !diAreaTempel(s)) v.push_back(std::move(s));
  }
  return v;
}

// Uses the same entry filter as jalurPapanFile and adds only positive integer sizes. The sum
// saturates at INT64_MAX instead of overflowing, because n + u is computed only when u <=
// INT64_MAX - n.
std::int64_t ukuranPapanFile(const Json& j) {
  std::int64_t n = 0;
  auto d = j.find("daftar");
  if (d == j.end() || !d->is_array()) return 0;
  for (const auto& e : *d) {
    if (!e.is_object()) continue;
    auto p = e.find("path");
    auto u = e.find("ukuran");
    if (p == e.end() || !p->is_string() || p->get<std::string>().empty() ||
        diAreaTempel(p->get<std::string>())) {
      continue;
    }
    if (u != e.end() && u->is_number_integer() && u->get<std::int64_t>() > 0) {
      n = u->get<std::int64_t>() > INT64_MAX - n ? INT64_MAX : n + u->get<std::int64_t>();
    }
  }
  return n;
}

// Keeps only paths that are absolute, left unchanged by namaPeerBersih, and lexically below the
// folder after normalising. The folder itself (relative path ".") and anything reaching outside
// through ".." are dropped and logged.
std::vector<fs::path> jalurSiapAman(const std::vector<fs::path>& jalur, const fs::path& folder) {
  std::vector<fs::path> v;
  const fs::path akar = folder.lexically_normal();
  for (const auto& p : jalur) {
    const std::string s = p.string();
    const fs::path n = p.lexically_normal();
    bool baik = n.is_absolute() && akar.is_absolute() && namaPeerBersih(s) == s;
    if (baik) {
      const fs::path rel = n.lexically_relative(akar);
      baik = !rel.empty();
      for (const auto& e : rel) baik = baik && e != ".." && e != "." && !e.empty();
    }
    if (baik) {
      v.push_back(n);
    } else {
      catatf("penonton file: jalur %q tidak diletakkan di clipboard", s);
    }
  }
  return v;
}

bool UrusFilePenonton::tawarkanAmbil(std::vector<std::string> jalurTuan, std::int64_t ukuran,
                                     Siap siap) {
  // At or below batasTanyaAmbil the batch starts at once. A larger batch becomes the single
  // pending offer, replacing any earlier one, and its question goes to kabar_. Returns true only
  // when a fetch actually started.
  if (ukuran <= atur_.batasTanyaAmbil)
    return mulaiAmbilSemua(std::move(jalurTuan), std::move(siap));
  const std::string tanya =
      susunTeks("Ambil %d file (%s) dari komputer itu?", jalurTuan.size(), teksUkuran(ukuran));
  {
    std::lock_guard k(mu_);
    // While tutup_ is set, the offer is dropped.
    if (tutup_) return false;
    tawaran_ = Tawaran{std::move(jalurTuan), std::move(siap), tanya};
  }
  kabar_(tanya);
  return false;
}

bool UrusFilePenonton::terimaTawaran() {
  std::optional<Tawaran> t;
  {
    std::lock_guard k(mu_);
    // Swapping with an empty optional takes the offer and clears it in one step under the lock, so
    // repeated accepts start at most one batch from it.
    t.swap(tawaran_);
  }
  if (!t) return false;
  return mulaiAmbilSemua(std::move(t->jalur), std::move(t->siap));
}

std::string UrusFilePenonton::tawaran() {
  std::lock_guard k(mu_);
  return tawaran_ ? tawaran_->tanya : std::string();
}

bool UrusFilePenonton::mulaiAmbilSemua(std::vector<std::string> jalurTuan, Siap siap) {
  // Only one batch runs at a time (sibukAmb_). The previous batch's jthread is moved out and
  // joined by its destructor after the lock is released. Joining under mu_ could deadlock, because
  // that batch's last step locks mu_ to clear the flag.
  std::jthread lama;  // a finished batch's task, joined outside the lock
  {
    std::lock_guard k(mu_);
    if (sibukAmb_) return false;
    sibukAmb_ = true;
    lama = std::move(batch_);
    batch_ = std::jthread(
        [this, jalur = std::move(jalurTuan), siap = std::move(siap)] { ambilBatch(jalur, siap); });
  }
  return true;
}

// Runs the batch on the calling thread, behind the same busy check as mulaiAmbilSemua.
bool UrusFilePenonton::ambilSemua(const std::vector<std::string>& jalurTuan, const Siap& siap) {
  {
    std::lock_guard k(mu_);
    if (sibukAmb_) return false;
    sibukAmb_ = true;
  }
  ambilBatch(jalurTuan, siap);
  return true;
}

void UrusFilePenonton::ambilBatch(const std::vector<std::string>& jalurTuan, const Siap& siap) {
  // Clears the busy flag on every way out, as the very last step.
  struct Selesai {
    UrusFilePenonton* u;
    ~Selesai() {
      std::lock_guard k(u->mu_);
      u->sibukAmb_ = false;
    }
  } selesai{this};
  const fs::path tujuan = folderUnduhRemote(atur_);
  abaikan(buatFolder(tujuan));  // a failure shows when each file cannot be created
  // Files are fetched one after another. Positions are 1-based for the progress text; e.g. the
  // second of three files shows 2/3.
  const int n = static_cast<int>(jalurTuan.size());
  std::vector<fs::path> dapat;
  std::vector<std::string> gagalList;
  for (int i = 0; i < n; ++i) {
    bool folder = false;
    auto r = ambilSatu(jalurTuan[std::size_t(i)], tujuan, i + 1, n, &folder);
    // A folder arrives as an archive. simpanFolderZip's path or error replaces r, so the unpacked
    // path is what gets collected.
    if (r && folder) {
      // A folder arrived packed: unpack it beside the archive, which goes away either way.
      auto buka = simpanFolderZip(*r, i, batasBuka(atur_, true));
      r = buka ? Hasil<fs::path>(*buka) : Hasil<fs::path>(gagal(buka.error()));
    }
    if (r) {
      dapat.push_back(*r);
    } else {
      // Failures are collected as "name (reason)" and reported together in one message after the
      // loop.
      gagalList.push_back(namaAkhir(jalurTuan[std::size_t(i)]) + " (" + r.error().teks + ")");
    }
  }
  if (!dapat.empty()) {
    // siap receives only the fetched paths that pass jalurSiapAman, while the count in the message
    // covers every fetched path.
    if (siap) siap(jalurSiapAman(dapat, tujuan));
    kabar_(susunTeks("%d file dari komputer itu siap: tekan %s di folder tujuan (tersimpan di %s)",
                     dapat.size(), kTombolTempelLokal, tujuan.string()));
  }
  if (!gagalList.empty()) kabar_("Gagal mengambil: " + gabung(gagalList));
}

}  // namespace kavra
