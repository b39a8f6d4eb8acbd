// The viewer's transfer ids, the routing of replies and the writing of fetched chunks.
#include "berkas/urus_file_penonton.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "berkas/fd_lokal.h"
#include "berkas/nama_file.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "dasar/format.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Reads a reply's id leniently. A float is truncated, so 7.0 and 7.9 both route to 7; a missing or
// non-number id gives nothing, and teruskan then drops the reply.
std::optional<std::int64_t> idJawab(const Json& j) {
  auto it = j.find("id");
  if (it == j.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
  return it->get<std::int64_t>();
}

}  // namespace

// Defined here so the header can name Fd without including FdLokal.
struct UrusFilePenonton::Fd : FdLokal {
  using FdLokal::FdLokal;
};

UrusFilePenonton::UrusFilePenonton(Kirim kirim, Kabar kabar, PengaturanBerkas atur,
                                   KirimPotongan kirimPotongan)
    : kirim_(std::move(kirim)),
      kabar_(std::move(kabar)),
      atur_(std::move(atur)),
      kirimPotongan_(std::move(kirimPotongan)) {}

UrusFilePenonton::~UrusFilePenonton() { henti(); }

void UrusFilePenonton::henti() {
  tutup();
  // It is declared before the lock so the moved thread is joined when the function returns, after
  // mu_ is released. A batch that still needs mu_ to finish can therefore complete instead of
  // waiting on this thread.
  std::jthread b;  // joined on the way out, outside the lock
  {
    std::lock_guard k(mu_);
    // On the batch's own task this only closes: the batch stays owned and is joined later.
    if (batch_.get_id() == std::this_thread::get_id()) return;
    b = std::move(batch_);
  }
}

std::pair<std::int64_t, std::shared_ptr<UrusFilePenonton::AntrianJawab>> UrusFilePenonton::baru() {
  auto q = std::make_shared<AntrianJawab>(kAntrianJawab);
  std::lock_guard k(mu_);
  // Ids keep rising even after closing, so no id is handed out twice by one manager.
  const std::int64_t id = ++no_;
  if (tutup_) {
    // After tutup() the queue starts closed and is never registered, so waiting on it ends at
    // once.
    q->tutup();
  } else {
    tunggu_[id] = q;
  }
  return {id, q};
}

void UrusFilePenonton::lepas(std::int64_t id) {
  std::lock_guard k(mu_);
  tunggu_.erase(id);
}

Json UrusFilePenonton::tungguJawab(AntrianJawab& q, std::chrono::milliseconds batas) {
  if (auto j = q.ambil(batas)) return std::move(*j);
  return Json{{"jenis", "file_galat"}, {"pesan", kTidakMenjawab}};
}

void UrusFilePenonton::teruskan(const Json& j) {
  const auto id = idJawab(j);
  if (!id) return;
  std::shared_ptr<AntrianJawab> q;
  {
    std::lock_guard k(mu_);
    auto it = tunggu_.find(*id);
    if (it == tunggu_.end()) return;
    q = it->second;
    auto a = ambil_.find(*id);
    // Only the first "file_info" of a fetch whose file is not open yet creates the file. Because
    // this runs under mu_ before the reply is queued, potong cannot accept a chunk for it early.
    if (a != ambil_.end() && !a->second.f && j.value("jenis", "") == "file_info") {
      // The local file exists before the loop reads the transfer's first chunk.
      const auto nama = j.contains("nama") && j["nama"].is_string() ? j["nama"].get<std::string>()
                                                                    : std::string();
      const auto uk = j.find("ukuran");
      const auto fo = j.find("folder");
      const bool folder = fo != j.end() && fo->is_boolean() && fo->get<bool>();
      // A file stops at its announced size; a packed folder announces none.
      a->second.ukuran = folder ? -1
                         : uk != j.end() && uk->is_number_integer()
                             ? std::max<std::int64_t>(0, uk->get<std::int64_t>())
                             : 0;
      // O_EXCL fails if the name appeared after pathUnikLokal chose it. On EEXIST another name is
      // tried, up to 100 times; any other error leaves f empty, and the fetch's chunks are then
      // ignored.
      for (int coba = 0; coba < 100; ++coba) {
        const fs::path p = pathUnikLokal(a->second.tujuan, namaUnduhAman(nama));
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
          a->second.f = std::make_shared<Fd>(fd);
          a->second.path = p;
          break;
        }
        if (errno != EEXIST) break;
      }
    }
  }
  (void)q->taruh(j);
}

void UrusFilePenonton::potong(std::span<const std::uint8_t> payload) {
  auto c = bacaPotongan(payload);
  if (!c) return;
  const auto id = static_cast<std::int64_t>(c->id);
  // Each chunk is checked against both the announced size and the session quota before anything is
  // written.
  const auto n = static_cast<std::int64_t>(c->data.size());
  std::shared_ptr<Fd> f;
  std::shared_ptr<Antrian<std::string>> selesai;
  std::string salah;
  {
    std::lock_guard k(mu_);
    auto it = ambil_.find(id);
    if (it == ambil_.end() || !it->second.f) return;
    Ambil& a = it->second;
    f = a.f;
    selesai = a.selesai;
    // More than the file announced, or than the session may fetch, ends the fetch.
    if (a.ukuran >= 0 && a.ditulis + n > a.ukuran) {
      salah = kMelebihiUkuran;
    } else if (diambil_ + n > atur_.kuotaAmbil) {
      salah = susunTeks(kKuotaHabis, teksUkuran(atur_.kuotaAmbil));
    } else {
      a.ditulis += n;
      diambil_ += n;
    }
    // Clearing f makes every later chunk of this fetch stop at the check above.
    if (!salah.empty()) a.f.reset();  // nothing more is written to it
  }
  // The write happens outside the lock through the copied reference, so a slow disk does not block
  // replies or other fetches.
  if (salah.empty() && tulisSemua(f->fd(), c->data)) {
    kirim_({{"t", "file_ack"}, {"id", id}});
    return;
  }
  // Either failure cancels the transfer on the host and hands the reason to the fetch waiting on
  // selesai; a failed write reports the local disk text.
  kirim_({{"t", "file_batal"}, {"id", id}});
  (void)selesai->taruh(salah.empty() ? std::string(kGagalTulisLokal) : salah);
}

void UrusFilePenonton::tutup() {
  std::lock_guard k(mu_);
  tutup_ = true;
  tawaran_.reset();
  // Closing the reply and completion queues wakes every waiter at once, and resetting tawaran_
  // above drops any large batch still waiting for the user.
  for (auto& [id, q] : tunggu_) q->tutup();
  for (auto& [id, a] : ambil_) a.selesai->tutup();
}

}  // namespace kavra
