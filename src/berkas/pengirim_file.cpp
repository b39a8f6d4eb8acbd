// The host's fetch sender: one file or one folder (packed as ZIP on the way) as file chunks,
// at most four unacknowledged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "berkas/fd_lokal.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "berkas/urus_file_tuan.h"
#include "berkas/zip_folder.h"
#include "dasar/log.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// Gathers bytes into full chunks and sends each, keeping the fetch window.
class Pemotong {
 public:
  Pemotong(Penulis& ke, std::uint64_t idSesi, std::int64_t id, Antrian<char>& ack,
           std::chrono::milliseconds batasAck)
      : ke_(ke), idSesi_(idSesi), id_(id), ack_(ack), batasAck_(batasAck) {
    buf_.reserve(kUkuranPotong);
  }

  Hasil<void> tulis(std::span<const std::uint8_t> b) {
    while (!b.empty()) {
      const std::size_t n = std::min(b.size(), kUkuranPotong - buf_.size());
      buf_.insert(buf_.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
      b = b.subspan(n);
      if (buf_.size() == kUkuranPotong) {
        if (auto r = kirim(); !r) return r;
      }
    }
    return {};
  }

  Hasil<void> siram() { return buf_.empty() ? Hasil<void>{} : kirim(); }

 private:
  Hasil<void> kirim() {
    if (ack_.tertutup()) return gagal(kDibatalkan);
    auto potong = susunPotongan(static_cast<std::uint32_t>(id_), buf_);
    buf_.clear();
    // The chunk is ours alone: a session writer may seal it in place.
    if (auto r = ke_.TulisBinerUbah("remote_layar", idSesi_, potong); !r) return r;
    for (++terbang_; terbang_ >= kJendelaAmbil; --terbang_) {
      if (ack_.ambil(batasAck_)) continue;
      return gagal(ack_.tertutup() ? kDibatalkan : kTidakMenjawabPeremote);
    }
    return {};
  }

  Penulis& ke_;
  const std::uint64_t idSesi_;
  const std::int64_t id_;
  Antrian<char>& ack_;
  const std::chrono::milliseconds batasAck_;
  std::vector<std::uint8_t> buf_;
  int terbang_ = 0;
};

Hasil<void> salinFile(int fd, Pemotong& pm) {
  std::vector<std::uint8_t> buf(kUkuranPotong);
  for (;;) {
    const auto n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return gagal(std::strerror(errno));
    if (n == 0) return pm.siram();
    if (auto r = pm.tulis(std::span(buf.data(), std::size_t(n))); !r) return r;
  }
}

}  // namespace

void UrusFileTuan::kirimFileTuan(std::int64_t id, fs::path diminta, std::shared_ptr<AntrianAck> q) {
  try {
    struct stat st {};
    Pemotong pm(*ke_, idSesi_, id, *q, atur_.batasAck);
    std::string nama = diminta.filename().string();
    if (nama.empty()) nama = diminta.parent_path().filename().string();
    // Only what this session's clipboard offered, resolved to where it really is.
    auto izin = bagi_ ? bagi_->izinkan(diminta.string()) : Hasil<fs::path>(gagal(kTidakDitawarkan));
    const fs::path path = izin ? *izin : fs::path();
    if (!izin) {
      catatf("file %d: menolak %s: %s", id, diminta.string(), izin.error().teks);
      galat(id, izin.error().teks);
    } else if (::stat(path.c_str(), &st) != 0) {
      galat(id, kTidakDitemukan);
    } else if (S_ISDIR(st.st_mode)) {
      catatf("file %d: mengirim folder %s", id, path.string());
      // "folder" tells this program's viewer to unpack the archive; other viewers ignore it.
      balas({{"jenis", "file_info"},
             {"id", id},
             {"nama", nama + ".zip"},
             {"ukuran", 0},
             {"folder", true}});
      auto r = tulisZipFolder(path, [&](std::span<const std::uint8_t> b) { return pm.tulis(b); });
      if (r) r = pm.siram();
      if (r) {
        balas({{"jenis", "file_habis"}, {"id", id}});
      } else {
        galat(id, kGagalMengirimFolder + r.error().teks);
      }
    } else {
      // Never blocks on a FIFO or a device, never follows a link swapped in: only a regular
      // file is read.
      FdLokal f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
      struct stat buka {};
      if (!f.terbuka()) {
        galat(id, kTidakBisaBuka);
      } else if (::fstat(f.fd(), &buka) != 0 || !S_ISREG(buka.st_mode)) {
        galat(id, kBukanFileBiasa);
      } else {
        catatf("file %d: mengirim %s (%d byte)", id, path.string(), buka.st_size);
        balas({{"jenis", "file_info"}, {"id", id}, {"nama", nama}, {"ukuran", buka.st_size}});
        auto r = salinFile(f.fd(), pm);
        abaikan(f.tutup());  // read only: nothing to lose
        if (r) {
          balas({{"jenis", "file_habis"}, {"id", id}});
        } else {
          galat(id, kGagalMengirim + r.error().teks);
        }
      }
    }
  } catch (const std::exception& e) {
    catatf("file %d: galat: %s", id, e.what());
  }
  std::lock_guard k(mu_);
  if (auto it = ack_.find(id); it != ack_.end() && it->second == q) ack_.erase(it);
}

}  // namespace kavra
