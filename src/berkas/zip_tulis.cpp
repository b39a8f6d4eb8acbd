// Packing a folder as a ZIP stream.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "berkas/zip_folder.h"
#include "dasar/format.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

struct HapusArsip {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct HapusEntri {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

class Pengemas {
 public:
  // Keeps only a reference to tulis: the function must outlive the packer, as it does in
  // tulisZipFolder.
  explicit Pengemas(const TulisZip& tulis) : tulis_(tulis) {}

  Hasil<void> jalankan(const fs::path& folder) {
    a_.reset(archive_write_new());
    if (!a_) return gagal("archive_write_new failed");
    if (archive_write_set_format_zip(a_.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(a_.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a_.get(), 1) != ARCHIVE_OK) {
      return galatArsip();
    }
    // this is passed as client data, so the static callback can reach galat_ and tulis_.
    if (archive_write_open2(a_.get(), this, nullptr, &Pengemas::tulisCb, nullptr, nullptr) !=
        ARCHIVE_OK) {
      return galatArsip();
    }
    std::string nama = folder.filename().string();
    // A path ending in "/" has an empty filename: "/x/Proyek/" gives "Proyek", and "/" falls
    // through to "folder".
    if (nama.empty()) nama = folder.parent_path().filename().string();
    if (nama.empty()) nama = "folder";
    auto r = jalan(folder, nama);
    // Closing flushes the last bytes through tulisCb, so galat_ is checked after it and a sink
    // error wins over any other.
    if (archive_write_close(a_.get()) != ARCHIVE_OK && r) r = galatArsip();
    if (galat_) return gagal(*galat_);
    return r;
  }

 private:
  // A failed sink is remembered and everything after it discarded: the walk stops at its next
  // step and every entry is finished normally, because an archive put in its fatal state
  // midway through an entry never releases that entry's compressor.
  static la_ssize_t tulisCb(archive*, void* diri, const void* buf, size_t n) {
    auto* p = static_cast<Pengemas*>(diri);
    // After a failure the bytes are dropped but reported as written, so libarchive carries on
    // normally.
    if (p->galat_) return static_cast<la_ssize_t>(n);
    auto r = p->tulis_(std::span(static_cast<const std::uint8_t*>(buf), n));
    if (!r) p->galat_ = r.error();
    return static_cast<la_ssize_t>(n);
  }

  // A remembered sink error is preferred over libarchive's own text.
  GalatTak galatArsip() {
    if (galat_) return gagal(*galat_);
    const char* t = archive_error_string(a_.get());
    return gagal(t ? t : "ZIP error");
  }

  // One folder: its entry, then its children in lexical order.
  Hasil<void> jalan(const fs::path& folder, const std::string& nama) {
    struct stat st {};
    // lstat keeps a link to a folder from being followed; anything that is not a real folder is
    // skipped without error.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // The folder's entry comes before its children, so empty folders are kept.
    if (auto r = kepala(nama + "/", st, AE_IFDIR, 0); !r) return r;
    std::error_code ec;
    std::vector<std::string> anak;
    for (fs::directory_iterator it(folder, ec), akhir; !ec && it != akhir; it.increment(ec)) {
      anak.push_back(it->path().filename().string());
    }
    if (ec) return {};  // an unreadable folder is carried empty
    std::sort(anak.begin(), anak.end());
    for (const auto& n : anak) {
      const fs::path p = folder / n;
      const std::string sub = nama + "/" + n;
      struct stat s {};
      // A child that vanished since the listing is skipped.
      if (::lstat(p.c_str(), &s) != 0) continue;
      if (S_ISDIR(s.st_mode)) {
        if (auto r = jalan(p, sub); !r) return r;
      } else if (S_ISREG(s.st_mode)) {
        if (auto r = file(p, sub, s); !r) return r;
      }
    }
    return {};
  }

  Hasil<void> kepala(const std::string& nama, const struct stat& st, unsigned jenis,
                     std::int64_t ukuran) {
    std::unique_ptr<archive_entry, HapusEntri> e(archive_entry_new());
    archive_entry_set_pathname_utf8(e.get(), nama.c_str());
    archive_entry_set_filetype(e.get(), jenis);
    archive_entry_set_perm(e.get(), st.st_mode & 07777);
    archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    archive_entry_set_size(e.get(), ukuran);
    // Warnings are accepted; the header may already have gone through tulisCb, so the sink error
    // is checked next.
    if (archive_write_header(a_.get(), e.get()) < ARCHIVE_WARN) return galatArsip();
    if (galat_) return gagal(*galat_);
    return {};
  }

  Hasil<void> file(const fs::path& p, const std::string& nama, struct stat st) {
    // O_NONBLOCK keeps a pipe swapped in from hanging the open and O_NOFOLLOW refuses a link;
    // fstat then checks that what was opened is a regular file.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    struct stat buka {};
    if (fd >= 0 && (::fstat(fd, &buka) != 0 || !S_ISREG(buka.st_mode))) {
      ::close(fd);
      // Fallback: an empty entry with the lstat data.
      return kepala(nama, st, AE_IFREG, 0);
    }
    if (fd < 0) return kepala(nama, st, AE_IFREG, 0);
    struct Tutup {
      int fd;
      ~Tutup() { ::close(fd); }
    } tutup{fd};
    // The header takes the size and mode from fstat of the opened file, so the size matches what
    // is read.
    if (auto r = kepala(nama, buka, AE_IFREG, buka.st_size); !r) return r;
    std::vector<std::uint8_t> buf(65536);
    // Exactly the declared size is read: later growth is ignored and shrinking fails below.
    std::int64_t sisa = buka.st_size;
    // Stops reading once the sink has failed, but still finishes the entry below, which releases
    // its compressor.
    while (sisa > 0 && !galat_) {
      const auto n = ::read(fd, buf.data(), std::min<std::size_t>(buf.size(), std::size_t(sisa)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return gagal(susunTeks("%s: %s", nama, std::strerror(errno)));
      if (n == 0) return gagal(susunTeks("%s: file menyusut saat dikemas", nama));
      if (archive_write_data(a_.get(), buf.data(), std::size_t(n)) < 0) return galatArsip();
      sisa -= n;
    }
    if (archive_write_finish_entry(a_.get()) < ARCHIVE_WARN) return galatArsip();
    if (galat_) return gagal(*galat_);
    return {};
  }

  const TulisZip& tulis_;
  std::unique_ptr<archive, HapusArsip> a_;
  std::optional<Galat> galat_;
};

}  // namespace

Hasil<void> tulisZipFolder(const fs::path& folder, const TulisZip& tulis) {
  Pengemas p(tulis);
  return p.jalankan(folder);
}

}  // namespace kavra
