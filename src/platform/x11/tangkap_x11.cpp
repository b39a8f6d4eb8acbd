#include "platform/x11/tangkap_x11.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include "dasar/log.h"

namespace kavra {
namespace {

using Jam = std::chrono::steady_clock;

bool berpotongan(const xcb_rectangle_t& r, const KotakX11& k) {
  return r.x < k.x + k.lebar && k.x < r.x + r.width && r.y < k.y + k.tinggi && k.y < r.y + r.height;
}

}  // namespace

int TangkapX11::mulai(const std::string& tampilan, KotakX11 kotak) {
  henti();
  auto t = bukaTampilanX11(tampilan.c_str());
  if (!t) return 2;
  tampilan_ = std::move(*t);
  xcb_connection_t* c = tampilan_.c.get();
  FormatX11 f;
  if (!formatDidukung(c, tampilan_.layar, f)) return 3;
  kotak_ = kotak;
  // Damage first, so a change between the first grab and the thread's start is not lost.
  damage_ = atur_.pakaiDamage && pasangDamage();
  pengambil_ = std::make_unique<PengambilX11>(c, tampilan_.layar->root, kotak, f, atur_.pakaiShm);
  shm_ = pengambil_->denganShm();
  const std::size_t ukuran = static_cast<std::size_t>(kotak.lebar) * kotak.tinggi * 4;
  kerja_.assign(ukuran, 0);
  if (!pengambil_->ambil(kerja_.data())) return 2;
  {
    std::lock_guard l(mu_);
    gambar_.swap(kerja_);
    siap_ = true;
  }
  kerja_.assign(ukuran, 0);
  bangun_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (bangun_ < 0) return 2;
  berhenti_ = false;
  jumlah_ = 0;
  benang_ = std::jthread([this] { jalan(); });
  return 0;
}

bool TangkapX11::pasangDamage() {
  xcb_connection_t* c = tampilan_.c.get();
  const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_damage_id);
  if (!e || !e->present || !adaEkstensi(c, "XFIXES")) return false;
  Balasan<xcb_xfixes_query_version_reply_t> vx(
      xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
  Balasan<xcb_damage_query_version_reply_t> vd(
      xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  if (!vx || !vd) return false;
  dmg_.dasarKejadian = e->first_event;
  dmg_.id = xcb_generate_id(c);
  dmg_.wilayah = xcb_generate_id(c);
  xcb_xfixes_create_region(c, dmg_.wilayah, 0, nullptr);
  auto k = xcb_damage_create_checked(c, dmg_.id, tampilan_.layar->root,
                                     XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  Balasan<xcb_generic_error_t> galat(xcb_request_check(c, k));
  if (galat) return false;
  // The server reports the whole window as damaged at creation; the first grab covers that.
  xcb_damage_subtract(c, dmg_.id, XCB_NONE, XCB_NONE);
  return true;
}

void TangkapX11::henti() {
  if (benang_.joinable()) {
    berhenti_ = true;
    const std::uint64_t satu = 1;
    [[maybe_unused]] auto n = write(bangun_, &satu, sizeof satu);
    benang_.join();
  }
  if (bangun_ >= 0) close(bangun_);
  bangun_ = -1;
  pengambil_.reset();
  tampilan_ = {};
}

int TangkapX11::ambil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) {
  std::lock_guard l(mu_);
  if (gambar_.empty() || lebar != kotak_.lebar || tinggi != kotak_.tinggi ||
      tujuan.size() < gambar_.size()) {
    return -1;
  }
  if (!siap_) return 0;
  std::memcpy(tujuan.data(), gambar_.data(), gambar_.size());
  siap_ = false;
  return 1;
}

std::chrono::nanoseconds TangkapX11::waktuCpu() const {
  if (!benang_.joinable()) return {};
  clockid_t jam;
  timespec ts{};
  if (pthread_getcpuclockid(const_cast<std::jthread&>(benang_).native_handle(), &jam) != 0 ||
      clock_gettime(jam, &ts) != 0) {
    return {};
  }
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Waits for the X connection or the stop wake, at most `batasMs` (-1: no limit). False once a
// stop was asked.
bool TangkapX11::tungguBangun(int batasMs) {
  pollfd fd[2] = {{xcb_get_file_descriptor(tampilan_.c.get()), POLLIN, 0}, {bangun_, POLLIN, 0}};
  poll(fd, 2, batasMs);
  return !berhenti_;
}

// Takes the damage collected so far and says whether any of it touches the captured rectangle.
bool TangkapX11::kotorDiKotak() {
  xcb_connection_t* c = tampilan_.c.get();
  xcb_damage_subtract(c, dmg_.id, XCB_NONE, dmg_.wilayah);
  auto k = xcb_xfixes_fetch_region(c, dmg_.wilayah);
  Balasan<xcb_xfixes_fetch_region_reply_t> b(xcb_xfixes_fetch_region_reply(c, k, nullptr));
  if (!b) return false;
  const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(b.get());
  const int n = xcb_xfixes_fetch_region_rectangles_length(b.get());
  for (int i = 0; i < n; ++i) {
    if (berpotongan(r[i], kotak_)) return true;
  }
  return false;
}

bool TangkapX11::ambilKeKerja() { return pengambil_->ambil(kerja_.data()); }

// Publishes the working picture as the latest one; with `bandingkan` an unchanged picture is
// not published (the fixed-rate mode has no other way to tell).
void TangkapX11::simpanKerja(bool bandingkan) {
  if (bandingkan && kerja_ == gambar_) return;  // gambar_ is written only by this thread
  std::lock_guard l(mu_);
  gambar_.swap(kerja_);
  siap_ = true;
  jumlah_.fetch_add(1);
}

void TangkapX11::jalan() {
  xcb_connection_t* c = tampilan_.c.get();
  const auto msSampai = [](Jam::time_point t) {
    const auto d = std::chrono::ceil<std::chrono::milliseconds>(t - Jam::now()).count();
    return d < 0 ? 0 : static_cast<int>(d);
  };
  bool kotor = false;
  Jam::time_point berikut = Jam::now();
  while (!berhenti_) {
    while (Balasan<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
      if (damage_ && (e->response_type & 0x7f) == dmg_.dasarKejadian + XCB_DAMAGE_NOTIFY) {
        kotor = true;
      }
    }
    if (xcb_connection_has_error(c)) {
      catatf("tangkap layar berhenti: sambungan X %q putus", tampilan_.nama);
      return;
    }
    if (damage_ && !kotor) {
      tungguBangun(-1);
      continue;
    }
    if (Jam::now() < berikut) {
      tungguBangun(msSampai(berikut));
      if (!damage_) continue;
      if (Jam::now() < berikut) continue;
    }
    berikut = Jam::now() + (damage_ ? atur_.jedaMin : std::max(atur_.jedaMin, atur_.jedaTetap));
    kotor = false;
    if (damage_ && !kotorDiKotak()) continue;
    if (ambilKeKerja()) simpanKerja(!damage_);
  }
}

}  // namespace kavra
