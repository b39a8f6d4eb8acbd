// The host file service's commands.
#include "berkas/urus_file_tuan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "berkas/fd_lokal.h"
#include "berkas/nama_file.h"
#include "berkas/potongan_file.h"
#include "berkas/simpan_folder.h"
#include "berkas/teks_file.h"
#include "berkas/tempat.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "platform/platform.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Creates a new file at the unique path for `nama` in `folder`; never opens an existing one.
Hasil<std::pair<int, fs::path>> buatUnik(const fs::path& folder, const std::string& nama) {
  // O_EXCL fails with EEXIST if the chosen name appeared after pathUnikLokal picked it. The next
  // try then picks a fresh name. Any other error is returned at once.
  for (int coba = 0; coba < 100; ++coba) {
    fs::path p = pathUnikLokal(folder, nama);
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, p};
    if (errno != EEXIST) return gagal(std::strerror(errno));
  }
  // After 100 collisions in a row, the EEXIST text is reported.
  return gagal(std::strerror(EEXIST));
}

}  // namespace

UrusFileTuan::UrusFileTuan(std::shared_ptr<Penulis> ke, std::uint64_t idSesi, PengaturanBerkas atur,
                           std::shared_ptr<const BagiPapan> bagi)
    : ke_(std::move(ke)), idSesi_(idSesi), atur_(std::move(atur)), bagi_(std::move(bagi)) {}

// tutup deletes unfinished uploads and joins every fetch sender before the members go away.
UrusFileTuan::~UrusFileTuan() { tutup(); }

std::string UrusFileTuan::teksJawab(const Json& j) {
  // The replace handler turns invalid UTF-8, for example in a file name, into replacement
  // characters instead of throwing.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void UrusFileTuan::balas(const Json& j) {
  Pesan p;
  p.Jenis = "remote_teks";
  p.ID = idSesi_;
  p.Teks = teksJawab(j);
  abaikan(ke_->Tulis(p));  // a broken link ends the session elsewhere
}

void UrusFileTuan::galat(std::int64_t id, const std::string& pesan) {
  catatf("file %d: %s", id, pesan);
  balas({{"jenis", "file_galat"}, {"id", id}, {"pesan", pesan}});
}

// Returns true for any text taken as a file command, including an unknown "file_" name answered
// with an error. It returns false only for text meant for other handlers.
bool UrusFileTuan::tangani(std::string_view teks) {
  auto p = uraiPerintahFile(teks);
  if (!p) {
    // A chunk that cannot be decoded ends its own upload; anything else is the caller's.
    auto j = Json::parse(teks, nullptr, false);
    if (j.is_object() && j.value("t", Json()) == "file_isi" && j.contains("id") &&
        j["id"].is_number_integer()) {
      const auto id = j["id"].get<std::int64_t>();
      if (masuk_.contains(id)) {
        buang(id);
        galat(id, kPotongRusak);
        return true;
      }
    }
    return false;
  }
  // The name must be "file_" followed by at least one more character.
  if (!(p->T.size() > 4 && p->T.starts_with("file_"))) return false;
  const std::string& t = p->T;
  if (t == "file_kirim") {
    kirim(*p);
  } else if (t == "file_isi") {
    isi(*p);
  } else if (t == "file_biner") {
    biner(*p);
  } else if (t == "file_akhir") {
    akhir(*p);
  } else if (t == "file_batal") {
    batal(p->ID);
  } else if (t == "file_tempel") {
    tempel(*p);
  } else if (t == "file_ambil") {
    ambil(*p);
  } else if (t == "file_ack") {
    ack(p->ID);
  } else if (t == "file_desktop") {
    balas({{"jenis", "file_desktop"}, {"path", folderDesktop(atur_).string()}});
  } else {
    galat(p->ID, kPerintahTakDikenal);
  }
  return true;
}

int UrusFileTuan::transferJalan() {
  std::erase_if(pengirim_, [](Pengirim& s) { return s.selesai->load(); });
  return static_cast<int>(masuk_.size() + pengirim_.size());
}

void UrusFileTuan::kirim(const PerintahFileTuan& p) {
  // The limit check skips an id that is already uploading, because that upload is replaced rather
  // than added. A size over kMaksUnggah or below zero fails before any file is created.
  if (p.Ukuran > kMaksUnggah) return galat(p.ID, kFileTerlaluBesar);
  if (p.Ukuran < 0) return galat(p.ID, kUkuranTidakSah);
  if (!masuk_.contains(p.ID) && transferJalan() >= atur_.maksTransfer) {
    return galat(p.ID, kTerlaluBanyakTransfer);
  }
  fs::path folder;
  if (p.Tempel) {
    auto area = siapkanAreaTempel(atur_);
    if (!area) return galat(p.ID, kGagalBuatFolder + area.error().teks);
    // Each pasted upload gets a folder of its own, named by time and id, so deleting the upload
    // can remove that folder too.
    folder = *area / susunTeks("%d-%d", nanoUnix(), p.ID);
  } else {
    folder = folderDesktop(atur_);
  }
  if (auto r = buatFolder(folder); !r) return galat(p.ID, kGagalBuatFolder + r.error().teks);
  // The new file is created before the earlier upload under the same id is removed. If creation
  // fails, that earlier upload stays.
  auto f = buatUnik(folder, namaAmanTuan(p.Nama));
  if (!f) return galat(p.ID, kGagalBuatFile + f.error().teks);
  buang(p.ID);  // an earlier upload under the same id is replaced
  masuk_[p.ID] = Masuk{FdLokal(f->first), f->second, 0, p.Ukuran, p.Tempel, p.Folder};
  catatf("file %d: menerima %q (%d byte) -> %s", p.ID, namaPeerBersih(p.Nama), p.Ukuran,
         f->second.string());
  Json ok = {{"jenis", "file_ok"}, {"id", p.ID}, {"terima", 0}, {"path", f->second.string()}};
  // The offer of binary chunks: ids that fit a chunk's head only. Other viewers ignore the key.
  if (atur_.tawarBiner && p.ID > 0 && p.ID <= 0xFFFFFFFF) ok["jendela"] = kJendelaUnggah;
  balas(ok);
}

void UrusFileTuan::isi(const PerintahFileTuan& p) {
  if (!masuk_.contains(p.ID)) return galat(p.ID, kKirimTakDikenal);
  tulisIsi(p.ID, p.Data.span());
}

void UrusFileTuan::biner(const PerintahFileTuan& p) {
  auto it = masuk_.find(p.ID);
  if (it == masuk_.end() || !atur_.tawarBiner) return;  // ignored, like "file_akhir"
  // From now on, tanganiPotongan accepts this upload's binary chunks. Base64 "file_isi" still goes
  // through isi().
  it->second.biner = true;
}

void UrusFileTuan::tanganiPotongan(std::span<const std::uint8_t> payload) {
  auto c = bacaPotongan(payload);
  if (!c) {
    catatf("file: potongan biner %d B tanpa kepala, dibuang", payload.size());
    return;
  }
  const auto id = static_cast<std::int64_t>(c->id);
  auto it = masuk_.find(id);
  // Chunks for an unknown id, or for an upload that never sent "file_biner", are answered with an
  // error.
  if (it == masuk_.end() || !it->second.biner) return galat(id, kKirimTakDikenal);
  if (c->data.empty()) {
    buang(id);
    return galat(id, kPotongKosong);
  }
  tulisIsi(id, c->data);
}

void UrusFileTuan::tulisIsi(std::int64_t id, std::span<const std::uint8_t> data) {
  Masuk& m = masuk_.at(id);
  const auto n = static_cast<std::int64_t>(data.size());
  // The checks run in order, and each later one is skipped once an earlier one fails. For example,
  // with an announced size 3 and 0 received, a 5-byte chunk gives 0 + 5 > 3, which is
  // kMelebihiUkuran, and nothing is written.
  const char* salah = data.size() > kUkuranPotong   ? kPotongTerlaluBesar
                      : m.diterima + n > m.ukuran   ? kMelebihiUkuran
                      : !tulisSemua(m.f.fd(), data) ? kGagalTulisFile
                                                    : nullptr;
  if (salah) {
    buang(id);
    return galat(id, salah);
  }
  m.diterima += n;
  balas({{"jenis", "file_ok"}, {"id", id}, {"terima", m.diterima}});
}

void UrusFileTuan::akhir(const PerintahFileTuan& p) {
  auto it = masuk_.find(p.ID);
  if (it == masuk_.end()) return;
  // The upload is taken out before syncing, so a later buang for this id finds nothing. A failure
  // below then leaves no entry behind.
  Masuk m = std::move(it->second);
  masuk_.erase(it);
  // Saved only when the data reached the disk and the close said so.
  auto simpan = m.f.sinkron();
  auto tutup = m.f.tutup();
  if (!simpan || !tutup) {
    std::error_code ec;
    fs::remove(m.path, ec);
    if (m.tempel) fs::remove(m.path.parent_path(), ec);  // its own folder
    return galat(p.ID, kGagalSimpanFile + (!simpan ? simpan.error() : tutup.error()).teks);
  }
  fs::path path = m.path;
  if (m.folder) {
    // A folder upload is an archive that simpanFolderZip unpacks. The path it returns replaces the
    // archive's path. If it fails, no "file_tersimpan" is sent.
    auto r = simpanFolderZip(m.path, p.ID, batasBuka(atur_, false));
    if (!r) return galat(p.ID, kFolderGagalBuka + r.error().teks);
    path = *r;
  }
  // Only pasted uploads are kept for a later "file_tempel".
  if (m.tempel) tempel_[p.ID] = path;
  catatf("file %d: tersimpan %s (%d byte)", p.ID, path.string(), m.diterima);
  balas({{"jenis", "file_tersimpan"},
         {"id", p.ID},
         {"path", path.string()},
         {"ukuran", m.diterima},
         {"tempel", m.tempel}});
}

// Closes the upload and deletes its file, plus the own folder of a pasted upload. An unknown id
// does nothing.
void UrusFileTuan::buang(std::int64_t id) {
  auto it = masuk_.find(id);
  if (it == masuk_.end()) return;
  abaikan(it->second.f.tutup());  // the file is deleted either way
  std::error_code ec;
  fs::remove(it->second.path, ec);
  if (it->second.tempel) fs::remove(it->second.path.parent_path(), ec);  // its own folder
  masuk_.erase(it);
}

// One id may be an upload or a fetch. Closing the fetch's ack queue wakes its sender, which stops.
void UrusFileTuan::batal(std::int64_t id) {
  buang(id);
  std::lock_guard k(mu_);
  if (auto it = ack_.find(id); it != ack_.end()) {
    it->second->tutup();
    ack_.erase(it);
  }
}

void UrusFileTuan::tempel(const PerintahFileTuan& p) {
  std::vector<fs::path> daftar;
  // Ids not saved, or already pasted, are skipped. Each saved path can be pasted only once, since
  // it is erased here.
  for (auto id : p.IDs) {
    auto it = tempel_.find(id);
    if (it == tempel_.end()) continue;
    daftar.push_back(it->second);
    tempel_.erase(it);
  }
  if (daftar.empty()) return galat(p.ID, kTakAdaTempel);
  catatf("file: tempel %d file ke jendela aktif", daftar.size());
  if (!kv_tempel_file(daftar))
    return galat(p.ID, "clipboard komputer itu tidak bisa diatur, file tidak ditempel");
  balas({{"jenis", "file_ditempel"}, {"id", p.ID}});
}

void UrusFileTuan::ambil(const PerintahFileTuan& p) {
  // Tasks of fetches that are over are joined here, so they do not pile up.
  if (transferJalan() >= atur_.maksTransfer) return galat(p.ID, kTerlaluBanyakTransfer);
  auto q = std::make_shared<AntrianAck>(kJendelaAmbil);
  {
    std::lock_guard k(mu_);
    // After hentikanAmbil, no new fetch is registered and no answer is sent.
    if (berhenti_) return;
    ack_[p.ID] = q;
  }
  auto selesai = std::make_shared<std::atomic<bool>>(false);
  // Each fetch runs on its own thread. The shared flag marks it as done, so transferJalan can drop
  // and join it.
  pengirim_.push_back(
      Pengirim{selesai, std::jthread([this, id = p.ID, path = fs::path(p.Path), q, selesai] {
                 kirimFileTuan(id, path, q);
                 selesai->store(true);
               })});
}

void UrusFileTuan::ack(std::int64_t id) {
  std::lock_guard k(mu_);
  // Each ack puts one token on the fetch's queue. A full or closed queue is ignored.
  if (auto it = ack_.find(id); it != ack_.end()) (void)it->second->taruh(1);
}

void UrusFileTuan::hentikanAmbil() {
  std::lock_guard k(mu_);
  berhenti_ = true;
  for (auto& [id, q] : ack_) q->tutup();
  ack_.clear();
}

// Ack queues are closed before pengirim_ is cleared. Joining a sender that waits on a queue would
// otherwise block. The berhenti_ flag set on the way also refuses later fetches.
void UrusFileTuan::tutup() {
  while (!masuk_.empty()) buang(masuk_.begin()->first);
  tempel_.clear();
  hentikanAmbil();
  pengirim_.clear();  // joins every sender; each stops at its next wait
}

}  // namespace kavra
