// The viewer's upload: a batch of files and folders, each file in chunks with one in flight, and
// the paste request for those that arrived.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "berkas/fd_lokal.h"
#include "berkas/perintah_file_tuan.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "berkas/tempat.h"
#include "berkas/urus_file_penonton.h"
#include "berkas/zip_folder.h"
#include "dasar/format.h"
#include "dasar/koneksi.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The last element of a path. A path ending in a separator has an empty filename, so the element
// before it is taken instead: "/home/a/docs/" gives "docs".
std::string namaAkhir(const fs::path& p) {
  std::string n = p.filename().string();
  return n.empty() ? p.parent_path().filename().string() : n;
}

// The "pesan" text of an answer, or empty when it has none. It is the reason reported whenever an
// answer is not the one awaited.
std::string pesanDari(const Json& j) { return j.value("pesan", ""); }

// Joins the texts with ", " between them; an empty list gives an empty text.
std::string gabung(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
  return s;
}

}  // namespace

// Packs a folder into a ZIP inside a new temporary folder named from the current nanosecond time,
// and returns the archive's path. The caller removes that folder's parent when done with it. On
// any failure the temporary folder and its contents are removed here, so only a successful call
// leaves something behind.
Hasil<fs::path> UrusFilePenonton::zipFolderSementara(const fs::path& folder) {
  const fs::path sementara = folderSementara(atur_) / susunTeks("DizoreRazaz-zip-%d", nanoUnix());
  if (auto r = buatFolder(sementara); !r) return gagal(r.error());
  std::string nama = namaAkhir(folder);
  // A root path has no name of its own, so its archive is called "folder.zip".
  if (nama.empty() || nama == "/" || nama == "\\") nama = "folder";
  const fs::path zip = sementara / (nama + ".zip");
  Hasil<void> r;
  FdLokal f(::open(zip.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!f.terbuka()) {
    r = gagal(std::strerror(errno));
  } else {
    // Each piece the zip writer produces goes straight to the descriptor. A failed write that left
    // errno at 0 is reported as EIO, so there is always a reason text.
    r = tulisZipFolder(folder, [&](std::span<const std::uint8_t> b) -> Hasil<void> {
      if (!tulisSemua(f.fd(), b)) return gagal(std::strerror(errno ? errno : EIO));
      return {};
    });
    // A close error means the archive may be incomplete, so it counts as a failure. It replaces r
    // only when zipping itself succeeded, so the first error is the one reported.
    if (auto t = f.tutup(); !t && r) r = gagal(t.error());
  }
  if (!r) {
    std::error_code ec;
    fs::remove_all(sementara, ec);
    return gagal(r.error());
  }
  return zip;
}

// Uploads one file. It announces the file with "file_kirim", waits for "file_ok", sends the data
// in chunks, then sends "file_akhir". It returns the upload's id once the host answers
// "file_tersimpan". Any other answer ends the upload with that answer's "pesan" as the error.
Hasil<std::int64_t> UrusFilePenonton::kirimSatu(const fs::path& path, std::int64_t ukuran,
                                                int posisi, int jumlah, bool folder) {
  FdLokal f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.terbuka()) return gagal(kTidakBisaDibuka);
  const int fd = f.fd();
  auto [id, q] = baru();
  // Releases the id from baru() on every return, each early failure included.
  struct Lepas {
    UrusFilePenonton* u;
    std::int64_t id;
    ~Lepas() { u->lepas(id); }
  } lepasId{this, id};
  const std::string nama = namaAkhir(path);
  Json awal = {
      {"t", "file_kirim"}, {"id", id}, {"nama", nama}, {"ukuran", ukuran}, {"tempel", true}};
  if (folder) awal["folder"] = true;
  kirim_(awal);
  Json j = tungguJawab(*q, atur_.batasKirim);
  if (j.value("jenis", "") != "file_ok") return gagal(pesanDari(j));

  // The host's offer of binary chunks, taken up when this end can send them.
  std::int64_t jendela = 0;
  // Binary chunks are used only when this end allows them, a chunk sender exists, the host offered
  // an integer window, and the id fits the 32-bit chunk head. The offer is clamped to
  // 0..kJendelaUnggah: an offer of 20 becomes 8, and 0 or a negative offer keeps the JSON path.
  if (auto w = j.find("jendela"); atur_.jawabBiner && kirimPotongan_ && w != j.end() &&
                                  w->is_number_integer() && id <= 0xFFFFFFFF) {
    jendela = std::clamp<std::int64_t>(w->get<std::int64_t>(), 0, kJendelaUnggah);
  }
  const bool biner = jendela > 0;
  if (biner) kirim_({{"t", "file_biner"}, {"id", id}});
  // Takes one answer to a chunk; anything but "file_ok" abandons the upload (its text in j).
  auto jawabOk = [&, id = id, &q = *q] {
    j = tungguJawab(q, atur_.batasIsi);
    if (j.value("jenis", "") == "file_ok") return true;
    kirim_({{"t", "file_batal"}, {"id", id}});
    return false;
  };

  // A chunk's head, then room for its data.
  std::vector<std::uint8_t> buf(kKepalaPotong + kUkuranPotong);
  // File data is read after the space kept for the head, so a binary chunk goes out from buf as it
  // is.
  const std::span<std::uint8_t> ruang = std::span(buf).subspan(kKepalaPotong);
  std::int64_t terkirim = 0;
  std::int64_t terbang = 0;  // binary chunks sent and not yet answered
  auto kabarTerakhir = Jam::now() - atur_.jedaKemajuan - std::chrono::seconds(1);
  bool pertama = true;
  for (;;) {
    // Fill the whole piece unless the file ends.
    std::size_t isi = 0;
    bool habis = false;
    // Reads until the piece is full or the file ends, so every chunk but the last is a full
    // kUkuranPotong bytes.
    while (isi < ruang.size()) {
      const auto n = ::read(fd, ruang.data() + isi, ruang.size() - isi);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        kirim_({{"t", "file_batal"}, {"id", id}});
        return gagal(kGagalMembaca);
      }
      if (n == 0) {
        habis = true;
        break;
      }
      isi += std::size_t(n);
    }
    // A file whose size is a whole number of chunks ends with an empty read. That read sends
    // nothing, and an empty file reaches "file_akhir" with no chunk at all.
    if (isi > 0) {
      if (biner) {
        tulisKepalaPotong(buf, static_cast<std::uint32_t>(id));
        // A failed send means the link is gone, so no "file_batal" is attempted.
        if (!kirimPotongan_(std::span(buf).first(kKepalaPotong + isi))) {
          return gagal(kTidakMenjawab);  // the link is gone
        }
        // With a window of 8, chunks 1 to 7 go without waiting. The 8th raises terbang to 8, so
        // one answer is awaited and terbang drops back to 7. At most 8 chunks are ever unanswered.
        if (++terbang >= jendela) {
          if (!jawabOk()) return gagal(pesanDari(j));
          --terbang;
        }
      } else {
        // On the JSON path each chunk is base64 text, and its answer is awaited before the next is
        // read.
        kirim_({{"t", "file_isi"}, {"id", id}, {"isi", keBase64(ruang.first(isi))}});
        if (!jawabOk()) return gagal(pesanDari(j));
      }
      terkirim += static_cast<std::int64_t>(isi);
      if (pertama || Jam::now() - kabarTerakhir > atur_.jedaKemajuan) {
        pertama = false;
        kabarTerakhir = Jam::now();
        // The percentage comes from bytes sent against the announced size; a size of 0 reports
        // 100.
        const std::int64_t persen = ukuran > 0 ? terkirim * 100 / ukuran : 100;
        kabar_(susunTeks("Mengirim %s (%d/%d) %d%%", nama, posisi, jumlah, persen));
      }
    }
    if (habis) break;
  }
  // Collects the answers still owed for binary chunks, so no chunk is unacknowledged when
  // "file_akhir" is sent.
  for (; terbang > 0; --terbang) {
    if (!jawabOk()) return gagal(pesanDari(j));
  }
  kirim_({{"t", "file_akhir"}, {"id", id}});
  j = tungguJawab(*q, atur_.batasAkhir);
  if (j.value("jenis", "") != "file_tersimpan") return gagal(pesanDari(j));
  return id;
}

// Uploads each path in turn, packing folders as ZIP first, and goes on after a failure. It
// collects the ids of uploads that were stored and a reason for each failure. A single
// "file_tempel" then asks the host to paste all stored ids, and the outcome and the failure list
// are reported through kabar_.
void UrusFilePenonton::kirimFiles(const std::vector<fs::path>& jalur) {
  std::vector<std::int64_t> ids;
  std::vector<std::string> gagalList;
  const int jumlah = static_cast<int>(jalur.size());
  for (int i = 0; i < jumlah; ++i) {
    const fs::path& path = jalur[std::size_t(i)];
    const std::string nama = namaAkhir(path);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
      gagalList.push_back(nama + " (tidak terbaca)");
      continue;
    }
    fs::path kirimPath = path;
    fs::path sementara;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder) {
      kabar_("Mengemas folder " + nama + " menjadi .zip…");
      auto z = zipFolderSementara(path);
      if (!z) {
        gagalList.push_back(nama + " (gagal dikemas zip: " + z.error().teks + ")");
        continue;
      }
      kirimPath = *z;
      // The temporary folder is removed after the send, whether or not the upload succeeded.
      sementara = z->parent_path();
      // The size announced for a folder is its archive's size, so the archive is checked with stat
      // again.
      if (::stat(kirimPath.c_str(), &st) != 0) {
        std::error_code ec;
        fs::remove_all(sementara, ec);
        gagalList.push_back(nama + " (zip tidak terbaca)");
        continue;
      }
    }
    // posisi counts from 1 for the "(2/5)" in progress notices.
    auto r = kirimSatu(kirimPath, st.st_size, i + 1, jumlah, folder);
    if (!sementara.empty()) {
      std::error_code ec;
      fs::remove_all(sementara, ec);
    }
    if (r) {
      ids.push_back(*r);
    } else {
      // A failure is named by the path sent, so a folder's failure shows its ".zip" name.
      gagalList.push_back(namaAkhir(kirimPath) + " (" + r.error().teks + ")");
    }
  }
  if (!ids.empty()) {
    // The paste request has its own id, released as soon as its answer or its timeout arrives.
    auto [id, q] = baru();
    kirim_({{"t", "file_tempel"}, {"id", id}, {"ids", ids}});
    Json j = tungguJawab(*q, atur_.batasTempel);
    lepas(id);
    if (j.value("jenis", "") == "file_ditempel") {
      kabar_(susunTeks("%d file terkirim & ditempel di jendela aktif komputer itu", ids.size()));
    } else {
      kabar_("File terkirim, tetapi gagal ditempel: " + pesanDari(j));
    }
  }
  if (!gagalList.empty()) kabar_("Tidak terkirim: " + gabung(gagalList));
}

}  // namespace kavra
