// Unpacking a ZIP archive into a folder, entry by entry, with every name checked.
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

#include "berkas/fd_lokal.h"
#include "berkas/nama_file.h"
#include "berkas/teks_file.h"
#include "berkas/zip_folder.h"
#include "dasar/format.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// Deleter for the reader handle, so it is freed on every return path of bukaZipAman.
struct HapusBaca {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The entry's name as stored (UTF-8 when the archive says so), or empty.
std::string namaEntri(archive_entry* e) {
  // When there is no UTF-8 form (null), the raw stored name is used as it is.
  if (const char* u = archive_entry_pathname_utf8(e)) return u;
  if (const char* m = archive_entry_pathname(e)) return m;
  return {};
}

// The name's elements without empty and "." ones; nothing when the name is absolute or has a
// ".." element.
std::optional<std::vector<std::string>> elemenAman(const std::string& nama) {
  // An empty name or one starting with "/" is refused before it is split.
  if (nama.empty() || nama.front() == '/') return std::nullopt;
  std::vector<std::string> el;
  std::size_t awal = 0;
  // "<=" also takes the piece after the last slash. Example "a//b/": the pieces are "a", "", "b"
  // and "", and only ["a","b"] is kept.
  while (awal <= nama.size()) {
    std::size_t garis = nama.find('/', awal);
    if (garis == std::string::npos) garis = nama.size();
    std::string e = nama.substr(awal, garis - awal);
    // A ".." anywhere refuses the whole name, even one like "a/../b" that would stay inside.
    if (e == "..") return std::nullopt;
    // A NUL inside an element would cut the name short once it passes through c_str.
    if (e.find('\0') != std::string::npos) return std::nullopt;
    // "./a/./b" gives ["a","b"]; a name such as "./" gives an empty list, which the caller
    // handles.
    if (!e.empty() && e != ".") el.push_back(std::move(e));
    awal = garis + 1;
  }
  return el;
}

// Makes each missing element of `rel` below `tujuan` a folder; an element that exists as
// anything but a real folder (a link included) is an error.
Hasil<fs::path> buatJalur(const fs::path& tujuan, const std::vector<std::string>& el, std::size_t n,
                          const std::string& nama) {
  // The path grows one element at a time, so each level is checked before the next is made below
  // it.
  fs::path p = tujuan;
  for (std::size_t i = 0; i < n; ++i) {
    p /= el[i];
    if (::mkdir(p.c_str(), 0755) == 0) continue;
    struct stat st {};
    // On EEXIST, lstat rather than stat makes a link standing at that place count as "not a
    // folder", so it is refused instead of followed out of tujuan; any other mkdir error fails
    // too.
    if (errno != EEXIST || ::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return gagal(susunTeks("tidak bisa membuat folder %q: %s", nama, std::strerror(errno)));
    }
  }
  // The full path of the last element; when n is 0 it is tujuan itself.
  return p;
}

// What one unpacking has written so far, against its bounds.
struct Hitung {
  // Held by reference: the bounds must outlive the count.
  const BatasBuka& batas;
  // Size of the archive file, the divisor of the ratio.
  std::int64_t ukuranArsip;
  std::int64_t total = 0;
  std::int64_t entri = 0;

  // Counts `n` more bytes; the bound passed, if one is.
  Hasil<void> tambah(std::int64_t n) {
    // The total grows before the checks, so a bound fails at the very block that passes it.
    total += n;
    if (total > batas.maksTotal) {
      return gagal(susunTeks(kZipTerlaluBesar, teksUkuran(batas.maksTotal)));
    }
    // Taking at least 1 keeps an empty archive file from dividing by zero.
    const std::int64_t arsip = std::max<std::int64_t>(ukuranArsip, 1);
    // The ratio applies only above rasioDari. The division runs first: once total/arsip >=
    // maksRasio, maksRasio*arsip <= total, so the product cannot overflow. The product then
    // catches what truncation hides. Example with arsip 20000 and maksRasio 100: a total of
    // 2000000 gives a quotient of 100 but is not > 2000000, so it passes; 2000001 fails.
    if (total > batas.rasioDari && total / arsip >= batas.maksRasio &&
        total > batas.maksRasio * arsip) {
      return gagal(susunTeks(kZipRasio, batas.maksRasio));
    }
    return {};
  }
};

// Copies the entry's data; what counts is how far the file reaches (a block placed at an offset
// counts the hole before it too).
Hasil<void> salinData(archive* a, int fd, const std::string& nama, Hitung& hitung) {
  // The furthest end reached so far; only growth past it is counted, so a block that overlaps or
  // goes back is never counted twice.
  std::int64_t ujung = 0;
  for (;;) {
    const void* buf = nullptr;
    size_t n = 0;
    la_int64_t pos = 0;
    const int r = archive_read_data_block(a, &buf, &n, &pos);
    if (r == ARCHIVE_EOF) return {};
    // ARCHIVE_WARN and better go on; only failed or fatal reads stop.
    if (r < ARCHIVE_WARN) {
      const char* t = archive_error_string(a);
      return gagal(susunTeks("zip rusak di %q: %s", nama, t ? t : "?"));
    }
    if (pos < 0) return gagal(susunTeks("zip rusak di %q", nama));
    // Example: a block at pos 4096 of 100 bytes, with ujung at 0, counts 4196, the hole before it
    // included.
    const std::int64_t akhir = std::int64_t(pos) + std::int64_t(n);
    if (akhir > ujung) {
      // Counted before the write, so a bound stops the copy before those bytes land.
      if (auto h = hitung.tambah(akhir - ujung); !h) return h;
      ujung = akhir;
    }
    // Seeking to each block's offset leaves the skipped range as a hole in the file.
    if (::lseek(fd, pos, SEEK_SET) < 0) return gagal(std::strerror(errno));
    if (!tulisSemua(fd, std::span(static_cast<const std::uint8_t*>(buf), n))) {
      // A short write may leave errno at 0; EIO then gives the text.
      return gagal(susunTeks("gagal menulis %q: %s", nama, std::strerror(errno ? errno : EIO)));
    }
  }
}

Hasil<void> tulisFile(archive* a, archive_entry* e, const fs::path& p, const std::string& nama,
                      Hitung& hitung) {
  // Only the 0777 bits are kept, so 04755 becomes 0755; the open below further reduces them by the
  // umask.
  mode_t mode = archive_entry_perm(e) & 0777;
  if (mode == 0 || hitung.batas.tanpaEksekusi) mode = 0644;
  // O_EXCL refuses a name that already exists instead of overwriting it, and O_NOFOLLOW refuses a
  // link at the last element.
  FdLokal f(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!f.terbuka()) {
    if (errno == EEXIST) return gagal(susunTeks("entri zip ganda: %q", nama));
    return gagal(susunTeks("tidak bisa membuat file %q: %s", nama, std::strerror(errno)));
  }
  auto r = salinData(a, f.fd(), nama, hitung);
  // The time is set only after a full copy, with the access time left alone; a failed futimens is
  // ignored.
  if (r && archive_entry_mtime_is_set(e)) {
    const timespec t[2] = {{0, UTIME_OMIT}, {archive_entry_mtime(e), archive_entry_mtime_nsec(e)}};
    (void)::futimens(f.fd(), t);
  }
  // A close error is reported only when the copy succeeded, so the first error is the one
  // returned.
  if (auto t = f.tutup(); !t && r)
    r = gagal(susunTeks("gagal menulis %q: %s", nama, t.error().teks));
  return r;
}

}  // namespace

BatasBuka batasBuka(const PengaturanBerkas& a, bool tanpaEksekusi) {
  return BatasBuka{a.bukaMaksTotal, a.bukaMaksRasio, a.bukaRasioDari, a.bukaMaksEntri,
                   tanpaEksekusi};
}

Hasil<void> bukaZipAman(const fs::path& zip, const fs::path& tujuan, const BatasBuka& batas) {
  struct stat st {};
  // The archive's size is needed for the ratio; a missing archive fails here.
  if (::stat(zip.c_str(), &st) != 0) return gagal(susunTeks("zip rusak: %s", std::strerror(errno)));
  Hitung hitung{batas, std::int64_t(st.st_size)};
  std::unique_ptr<archive, HapusBaca> a(archive_read_new());
  if (!a) return gagal("archive_read_new failed");
  // Only the ZIP format is enabled, so anything else fails at open or at the first header.
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_filename(a.get(), zip.c_str(), 65536) != ARCHIVE_OK) {
    const char* t = archive_error_string(a.get());
    return gagal(susunTeks("zip rusak: %s", t ? t : "?"));
  }
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) {
      const char* t = archive_error_string(a.get());
      return gagal(susunTeks("zip rusak: %s", t ? t : "?"));
    }
    // Every header counts, folders included, and it counts before the name checks; with maksEntri
    // 10 the 11th entry fails.
    if (++hitung.entri > batas.maksEntri)
      return gagal(susunTeks(kZipTerlaluBanyak, batas.maksEntri));
    // The name is cleaned before it is checked, so a name that becomes ".." only after cleaning is
    // still caught.
    const std::string nama = namaPeerBersih(namaEntri(e));
    auto el = elemenAman(nama);
    if (!el) return gagal(susunTeks("nama entri zip tidak aman: %q", nama));
    const auto jenis = archive_entry_filetype(e);
    if (archive_entry_hardlink(e) || archive_entry_symlink(e) || jenis == AE_IFLNK) {
      return gagal(susunTeks("entri zip berupa tautan tidak diterima: %q", nama));
    }
    if (jenis != AE_IFDIR && jenis != AE_IFREG) {
      return gagal(susunTeks("jenis entri zip tidak didukung: %q", nama));
    }
    if (el->empty()) {
      if (jenis == AE_IFDIR) continue;  // "./": the target folder itself
      return gagal(susunTeks("nama entri zip tidak aman: %q", nama));
    }
    if (jenis == AE_IFDIR) {
      if (auto p = buatJalur(tujuan, *el, el->size(), nama); !p) return gagal(p.error());
      continue;
    }
    // A file's parent folders are made on demand, so the archive needs no separate folder entries
    // for them; the last element is the file's name.
    auto induk = buatJalur(tujuan, *el, el->size() - 1, nama);
    if (!induk) return gagal(induk.error());
    if (auto w = tulisFile(a.get(), e, *induk / el->back(), nama, hitung); !w) return w;
  }
}

}  // namespace kavra
