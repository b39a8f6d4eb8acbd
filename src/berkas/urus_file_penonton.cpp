// The viewer's transfer ids, the routing of replies and the writing of fetched chunks.
#include "berkas/urus_file_penonton.h"

#include <fcntl.h>

#include <cerrno>

#include "berkas/fd_lokal.h"
#include "berkas/nama_file.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::optional<std::int64_t> idJawab(const Json& j) {
  auto it = j.find("id");
  if (it == j.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
  return it->get<std::int64_t>();
}

}  // namespace

struct UrusFilePenonton::Fd : FdLokal {
  using FdLokal::FdLokal;
};

UrusFilePenonton::UrusFilePenonton(Kirim kirim, Kabar kabar, PengaturanBerkas atur)
    : kirim_(std::move(kirim)), kabar_(std::move(kabar)), atur_(std::move(atur)) {}

UrusFilePenonton::~UrusFilePenonton() { henti(); }

void UrusFilePenonton::henti() {
  tutup();
  std::jthread b;
  {
    std::lock_guard k(mu_);
    b = std::move(batch_);
  }
  // The batch's own task may let go of the last reference; it cannot join itself.
  if (b.joinable() && b.get_id() == std::this_thread::get_id()) b.detach();
}

std::pair<std::int64_t, std::shared_ptr<UrusFilePenonton::AntrianJawab>> UrusFilePenonton::baru() {
  auto q = std::make_shared<AntrianJawab>(kAntrianJawab);
  std::lock_guard k(mu_);
  const std::int64_t id = ++no_;
  if (tutup_) {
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
    if (a != ambil_.end() && !a->second.f && j.value("jenis", "") == "file_info") {
      // The local file exists before the loop reads the transfer's first chunk.
      const auto nama = j.contains("nama") && j["nama"].is_string() ? j["nama"].get<std::string>()
                                                                    : std::string();
      for (int coba = 0; coba < 100; ++coba) {
        const fs::path p = pathUnikLokal(a->second.tujuan, namaUnduhAman(nama));
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
  std::shared_ptr<Fd> f;
  std::shared_ptr<Antrian<std::string>> selesai;
  {
    std::lock_guard k(mu_);
    auto it = ambil_.find(c->id);
    if (it == ambil_.end() || !it->second.f) return;
    f = it->second.f;
    selesai = it->second.selesai;
  }
  const auto id = static_cast<std::int64_t>(c->id);
  if (tulisSemua(f->fd, c->data)) {
    kirim_({{"t", "file_ack"}, {"id", id}});
  } else {
    kirim_({{"t", "file_batal"}, {"id", id}});
    (void)selesai->taruh(kGagalTulisLokal);
  }
}

void UrusFilePenonton::tutup() {
  std::lock_guard k(mu_);
  tutup_ = true;
  for (auto& [id, q] : tunggu_) q->tutup();
  for (auto& [id, a] : ambil_) a.selesai->tutup();
}

}  // namespace kavra
