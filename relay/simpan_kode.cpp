/*
 * Keeps each code's last holder in an SQLite file inside a folder that only its owner can reach.
 * buka prepares the folder and files, opens the database, checks it, switches it to WAL and
 * creates the table; the constructor then starts the writer thread. tulis and buang only queue
 * work under m_ and raise diminta_. jalan takes the whole queue and the purge cutoff at once,
 * writes them in one transaction outside the lock, then advances selesai_, which lets tunggu
 * return. Once a batch fails, sehat_ turns false and later batches are counted as done without
 * touching the disk.
 */
#include "relay/simpan_kode.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dasar/log.h"

namespace kavra {
namespace {

// The code is the primary key, so the INSERT OR REPLACE in tulisSatuan overwrites the holder. The
// index on waktu serves muat's range and order and also the purge's DELETE.
const char* kSkema =
    "CREATE TABLE IF NOT EXISTS kode (kode TEXT PRIMARY KEY, sidik TEXT NOT NULL, "
    "waktu INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS kode_waktu ON kode (waktu);";

std::string galatDb(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Runs one statement without results.
bool jalankan(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Makes the file at `jalur` readable and writable by its owner only (best effort: a file of
// another owner keeps its mode); `buat` creates it when missing. False with errno set when it
// cannot be opened or is no regular file; a missing file is no failure without `buat`.
bool rapatkan(const std::string& jalur, bool buat) {
  // O_NOFOLLOW refuses a symlink at the path. O_NONBLOCK keeps the open from hanging on a FIFO,
  // which the S_ISREG test then rejects. Read-only is enough because fchmod works on the
  // descriptor.
  int fd = ::open(jalur.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (buat ? O_CREAT : 0), 0600);
  // Without buat, a side file that does not exist yet counts as success. With buat, any open
  // failure returns false with open's errno.
  if (fd < 0) return !buat && errno == ENOENT;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  // errno is saved before fchmod and close, so neither can replace the reason the caller prints.
  int galat = errno;
  // The 07777 mask includes setuid, setgid and sticky bits, so both 0644 and 04600 are reset to
  // 0600.
  if (ok && (st.st_mode & 07777) != 0600) (void)::fchmod(fd, 0600);
  ::close(fd);
  errno = galat;
  return ok;
}

}  // namespace

// SHA-256 gives n = 32 bytes, so the result is 64 lowercase hex digits, high nibble first; for
// example, byte 0x3f becomes "3f".
std::string SimpanKode::sidik(const std::string& toko) {
  unsigned char h[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(toko.data(), toko.size(), h, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (unsigned int i = 0; i < n; ++i) {
    t.push_back(hex[h[i] >> 4]);
    t.push_back(hex[h[i] & 15]);
  }
  return t;
}

Hasil<std::unique_ptr<SimpanKode>> SimpanKode::buka(const std::string& folder) {
  // The codes and fingerprints are the relay's own: a folder it makes is 0700, the database and
  // its side files 0600 whatever the umask (SQLite gives the side files the database's mode).
  std::error_code ec;
  const std::filesystem::path f(folder);
  if (f.has_parent_path()) std::filesystem::create_directories(f.parent_path(), ec);
  if (ec) return gagal("folder data " + folder + ": " + ec.message());
  // chmod restores 0700 if the umask removed owner bits. A folder that already exists keeps its
  // mode.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    ::chmod(folder.c_str(), 0700);
  } else if (errno != EEXIST) {
    return gagal("folder data " + folder + ": " + std::strerror(errno));
  }
  std::string jalur = (f / "kode.sqlite3").string();
  if (!rapatkan(jalur, true)) return gagal("basis data " + jalur + ": " + std::strerror(errno));
  // Side files left from an earlier run are tightened before opening, because SQLite copies the
  // database's mode only to side files it creates.
  for (const char* sisi : {"-wal", "-shm", "-journal"}) {
    if (!rapatkan(jalur + sisi, false)) {
      return gagal("basis data " + jalur + sisi + ": " + std::strerror(errno));
    }
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(jalur.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string t = galatDb(db);
    sqlite3_close(db);
    return gagal("basis data " + jalur + ": " + t);
  }
  sqlite3_busy_timeout(db, 2000);
  // The check reads every page, so a damaged file is found now and not at the first write; the
  // schema statement also proves the file can be written.
  std::string hasilCek;
  // Each result row's first column is appended. A sound file yields just "ok"; damage reports are
  // joined and become the error text.
  auto cek = [](void* p, int, char** nilai, char**) {
    if (nilai[0]) *static_cast<std::string*>(p) += nilai[0];
    return 0;
  };
  bool ok = sqlite3_exec(db, "PRAGMA quick_check", cek, &hasilCek, nullptr) == SQLITE_OK &&
            hasilCek == "ok" && jalankan(db, "PRAGMA journal_mode=WAL") && jalankan(db, kSkema);
  if (!ok) {
    // If the check itself passed or gave no text, the error comes from the connection instead.
    std::string t = hasilCek.empty() || hasilCek == "ok" ? galatDb(db) : hasilCek;
    sqlite3_close(db);
    return gagal("basis data " + jalur + ": " + t);
  }
  return std::unique_ptr<SimpanKode>(new SimpanKode(db, std::move(jalur)));
}

SimpanKode::SimpanKode(sqlite3* db, std::string jalur) : db_(db), jalur_(std::move(jalur)) {
  benang_ = std::thread([this] { jalan(); });
}

SimpanKode::~SimpanKode() {
  {
    std::lock_guard k(m_);
    // jalan returns only once diminta_ equals selesai_, so requests still queued are written
    // before the join.
    henti_ = true;
  }
  cv_.notify_all();
  benang_.join();
  sqlite3_close(db_);
}

Hasil<std::vector<BarisKode>> SimpanKode::muat(std::int64_t sejak, std::size_t maks) {
  std::lock_guard k(m_);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT kode, sidik, waktu FROM kode WHERE waktu >= ? "
                         "ORDER BY waktu DESC LIMIT ?",
                         -1, &st, nullptr) != SQLITE_OK) {
    return gagal("basis data " + jalur_ + ": " + galatDb(db_));
  }
  sqlite3_bind_int64(st, 1, sejak);
  sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(maks));
  std::vector<BarisKode> hasil;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto teks = [&](int i) {
      auto* p = sqlite3_column_text(st, i);
      return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    };
    hasil.push_back({teks(0), teks(1), sqlite3_column_int64(st, 2)});
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return gagal("basis data " + jalur_ + ": " + galatDb(db_));
  return hasil;
}

void SimpanKode::tulis(BarisKode b) {
  {
    std::lock_guard k(m_);
    antri_.push_back(std::move(b));
    // Writes and purges each add one request, which tunggu and jalan count.
    ++diminta_;
  }
  cv_.notify_all();
}

void SimpanKode::buang(std::int64_t sebelum) {
  {
    std::lock_guard k(m_);
    // Purge requests merge into the largest cutoff: buang(100) followed by buang(50) purges
    // everything before 100.
    buang_ = std::max(buang_, sebelum);
    ++diminta_;
  }
  cv_.notify_all();
}

void SimpanKode::tunggu() {
  std::unique_lock k(m_);
  // The target is fixed at the call, so requests queued later do not lengthen the wait.
  auto sasaran = diminta_;
  cv_.wait(k, [&] { return selesai_ >= sasaran; });
}

bool SimpanKode::sehat() const {
  std::lock_guard k(m_);
  return sehat_;
}

void SimpanKode::jalan() {
  std::unique_lock k(m_);
  for (;;) {
    cv_.wait(k, [&] { return henti_ || diminta_ != selesai_; });
    if (diminta_ == selesai_ && henti_) return;
    std::vector<BarisKode> baris;
    baris.swap(antri_);
    auto buangSebelum = buang_;
    // Resetting the cutoff to 0 makes tulisSatuan skip the purge unless a new one is asked for.
    buang_ = 0;
    // Requests arriving during the write stay above sampai and wait for the next round.
    auto sampai = diminta_;
    bool sehat = sehat_;
    k.unlock();
    // When the store is already unhealthy, the batch is dropped but still counted as done, so
    // tunggu cannot hang.
    bool ok = !sehat || tulisSatuan(baris, buangSebelum);
    k.lock();
    // The message is logged only when the state changes, so repeated failures produce one line.
    if (!ok && sehat_) {
      sehat_ = false;
      catatf("kavra-relay: menulis %s gagal (%s); kode hanya disimpan di memori", jalur_,
             galatDb(db_));
    }
    selesai_ = sampai;
    cv_.notify_all();
  }
}

bool SimpanKode::tulisSatuan(const std::vector<BarisKode>& baris, std::int64_t buangSebelum) {
  // Any failure rolls back the whole batch, inserts and purge together.
  if (!jalankan(db_, "BEGIN")) return false;
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kode VALUES (?, ?, ?)", -1, &st,
                               nullptr) == SQLITE_OK;
  for (const auto& b : baris) {
    if (!ok) break;
    sqlite3_bind_text(st, 1, b.kode.data(), static_cast<int>(b.kode.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, b.sidik.data(), static_cast<int>(b.sidik.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, b.waktu);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (ok && buangSebelum > 0) {
    // The purge runs after the inserts, so a row in this batch older than the cutoff is deleted
    // too.
    ok = sqlite3_prepare_v2(db_, "DELETE FROM kode WHERE waktu < ?", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_bind_int64(st, 1, buangSebelum);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_finalize(st);
    }
  }
  if (!ok) {
    jalankan(db_, "ROLLBACK");
    return false;
  }
  return jalankan(db_, "COMMIT");
}

}  // namespace kavra
