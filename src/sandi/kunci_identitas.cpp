/*
 * Loads the identity pair from its text file, or makes, stores and returns a fresh pair when the
 * file is absent, open to other users or unusable. baca checks and reads the file, urai parses
 * both lines and checks that the stored publik is the one derived from rahasia, and
 * muatKunciIdentitas turns the resulting Bacaan into the loaded pair or a new one with a catatan
 * saying why. One mutex covers the whole read-then-write.
 */
#include "sandi/kunci_identitas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "dasar/folder_data.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/tulis_ganti.h"

namespace kavra {
namespace {

constexpr const char* kNamaBerkas = "kunci-identitas.txt";
// A well-formed file is 145 bytes, so anything cut at this limit still fails to parse.
constexpr std::size_t kBatasBaca = 4096;

std::mutex muIdentitas;

// What reading the file found: a key, or the reason it cannot be used.
struct Bacaan {
  std::optional<PasanganKunci> kunci;
  std::string alasan;
  // Set only when open failed with ENOENT; other open failures fill alasan instead.
  bool hilang = false;
  std::optional<unsigned> modeTerbuka;  // permission bits when group or others may read
};

std::string oktal(unsigned v) {
  char t[16];
  std::snprintf(t, sizeof t, "%o", v);
  return t;
}

// Takes one line "<nama> <hex>\n" off the front of `isi`.
std::optional<Kunci32> ambilBaris(std::string_view& isi, std::string_view nama) {
  auto akhir = isi.find('\n');
  if (akhir == std::string_view::npos) return std::nullopt;
  std::string_view baris = isi.substr(0, akhir);
  isi.remove_prefix(akhir + 1);
  // Dropping a trailing CR lets a file with CRLF line ends parse.
  if (!baris.empty() && baris.back() == '\r') baris.remove_suffix(1);
  if (baris.size() <= nama.size() || baris.substr(0, nama.size()) != nama ||
      baris[nama.size()] != ' ') {
    return std::nullopt;
  }
  return dariHeksa32(baris.substr(nama.size() + 1));
}

// Whether `isi` is a proper prefix of a well-formed file, as a write cut short leaves it.
bool terpotong(std::string_view isi) {
  // A good file with # for each hex digit; an input shorter than this that matches it character by
  // character is what an interrupted write leaves, e.g. its first 40 bytes.
  const std::string pola =
      "rahasia " + std::string(64, '#') + "\npublik " + std::string(64, '#') + "\n";
  if (isi.size() >= pola.size()) return false;
  for (std::size_t i = 0; i < isi.size(); ++i) {
    bool cocok =
        pola[i] == '#' ? std::isxdigit(static_cast<unsigned char>(isi[i])) != 0 : isi[i] == pola[i];
    if (!cocok) return false;
  }
  return true;
}

Bacaan urai(std::string_view isi) {
  Bacaan b;
  if (isi.empty()) {
    b.alasan = "berkas kosong";
    return b;
  }
  std::string_view sisa = isi;
  auto rahasia = ambilBaris(sisa, "rahasia");
  auto publik = rahasia ? ambilBaris(sisa, "publik") : std::nullopt;
  // Bytes left after the second line also reject the file.
  if (!rahasia || !publik || !sisa.empty()) {
    b.alasan = terpotong(isi) ? "berkas terpotong" : "isi tidak terbaca";
    return b;
  }
  auto turunan = publikDari(*rahasia);
  if (!turunan || *turunan != *publik) {
    b.alasan = "publik tidak cocok dengan rahasia";
    return b;
  }
  b.kunci = PasanganKunci{*rahasia, *publik};
  hapusRahasia(*rahasia);
  return b;
}

Bacaan baca(const std::filesystem::path& jalur) {
  Bacaan b;
  int fd = ::open(jalur.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    b.hilang = errno == ENOENT;
    b.alasan = b.hilang ? "" : std::string("tidak bisa dibuka: ") + std::strerror(errno);
    return b;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    b.alasan = "bukan berkas biasa";
    return b;
  }
  // Any group or other permission bit, e.g. 040 in 0640, marks the key as exposed, and the file is
  // then not read at all.
  if ((st.st_mode & 077) != 0) {
    ::close(fd);
    b.modeTerbuka = st.st_mode & 0777;
    return b;
  }
  std::string isi(kBatasBaca, '\0');
  std::size_t n = 0;
  // read may return fewer bytes than asked; EINTR retries, while end of file or an error ends the
  // loop.
  while (n < isi.size()) {
    ssize_t k = ::read(fd, isi.data() + n, isi.size() - n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    n += static_cast<std::size_t>(k);
  }
  ::close(fd);
  isi.resize(n);
  b = urai(isi);
  // The raw text held the secret in hex, so the whole buffer is wiped once parsed.
  hapusRahasia(std::span(reinterpret_cast<std::uint8_t*>(isi.data()), isi.size()));
  return b;
}

}  // namespace

Hasil<HasilIdentitas> muatKunciIdentitas(const std::filesystem::path& folder) {
  std::filesystem::path jalur = folder / kNamaBerkas;
  // Holding the lock across read and write makes a second caller wait and then load the key the
  // first one stored.
  std::lock_guard kunci(muIdentitas);
  Bacaan b = baca(jalur);
  if (b.kunci) return HasilIdentitas{*b.kunci, ""};

  HasilIdentitas h;
  if (b.hilang) {
    h.catatan = susunTeks("kunci identitas baru dibuat di %s", jalur.string());
  } else if (b.modeTerbuka) {
    h.catatan = susunTeks("kunci identitas terbuka untuk pengguna lain (mode %s), dibuat baru",
                          oktal(*b.modeTerbuka));
  } else {
    h.catatan = susunTeks("kunci identitas rusak (%s), dibuat baru", b.alasan);
  }
  auto baru = buatPasanganKunci();
  if (!baru) return gagal(baru.error());
  std::string isi = "rahasia " + heksa(baru->rahasia) + "\npublik " + heksa(baru->publik) + "\n";
  auto tulis = tulisGanti(jalur, isi);
  hapusRahasia(std::span(reinterpret_cast<std::uint8_t*>(isi.data()), isi.size()));
  if (!tulis) {
    hapusRahasia(baru->rahasia);
    return gagal(susunTeks("kunci identitas tidak bisa disimpan: %s", tulis.error().teks));
  }
  h.kunci = *baru;
  hapusRahasia(baru->rahasia);
  return h;
}

Hasil<PasanganKunci> kunciIdentitas() {
  auto h = muatKunciIdentitas(folderData());
  if (!h) {
    catatf("%s", h.error().teks);
    return gagal(h.error());
  }
  if (!h->catatan.empty()) catatf("%s", h->catatan);
  return h->kunci;
}

}  // namespace kavra
