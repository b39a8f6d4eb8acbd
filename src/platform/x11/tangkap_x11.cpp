#include "platform/x11/tangkap_x11.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include "dasar/log.h"

namespace kavra {
namespace {

using Jam = std::chrono::steady_clock;

// How long the event thread steps back while another task reads from the X connection.
constexpr int kJedaBacaLainMs = 1;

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
  if (damage_) {
    // Takes grab straight into the caller's buffer: no shared picture is kept.
    std::vector<std::uint8_t>().swap(kerja_);
    std::lock_guard l(mu_);
    std::vector<std::uint8_t>().swap(gambar_);
    siap_ = false;
  } else {
    {
      std::lock_guard l(mu_);
      gambar_.swap(kerja_);
      siap_ = true;
    }
    kerja_.assign(ukuran, 0);
  }
  bangun_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (bangun_ < 0) return 2;
  berhenti_ = false;
  kotor_ = false;
  pernahAmbil_ = false;
  jumlah_ = 0;
  benang_ = std::jthread([this] { damage_ ? jalan() : jalanTetap(); });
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
  if (damage_ && benang_.joinable()) {
    std::vector<KotakX11> ubah;
    if (tujuan.size() < static_cast<std::size_t>(kotak_.lebar) * kotak_.tinggi * 4) return -1;
    if (lebar != kotak_.lebar || tinggi != kotak_.tinggi) return -1;
    // The whole picture each time something changed inside the rectangle, as the plain take
    // promises (its buffer need not hold the previous picture).
    if (pernahAmbil_) {
      tungguTenang();
      if (!kotor_.exchange(false)) return 0;
      ambilKerusakan(ubah);
      if (ubah.empty()) return 0;
    }
    return ambilUbah(tujuan, lebar, tinggi, false, ubah);
  }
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

int TangkapX11::ambilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                          std::vector<KotakX11>& ubah) {
  ubah.clear();
  if (!damage_ || !benang_.joinable()) {
    const int r = ambil(tujuan, lebar, tinggi);
    if (r == 1) ubah.push_back(KotakX11{0, 0, lebar, tinggi});
    return r;
  }
  if (lebar != kotak_.lebar || tinggi != kotak_.tinggi ||
      tujuan.size() < static_cast<std::size_t>(lebar) * tinggi * 4) {
    return -1;
  }
  if (sebagian && pernahAmbil_) tungguTenang();
  const bool kotor = kotor_.exchange(false);
  if (sebagian && pernahAmbil_ && !kotor) return 0;
  ambilKerusakan(ubah);
  if (!sebagian || !pernahAmbil_) ubah.assign(1, KotakX11{0, 0, lebar, tinggi});
  if (ubah.empty()) return 0;
  bool baik = true;
  for (const auto& k : ubah) baik = baik && pengambil_->ambilBagian(k, tujuan.data());
  // Events read off the socket while this task waited for replies sit in XCB's queue, where the
  // thread's poll does not see them.
  xcb_connection_t* c = tampilan_.c.get();
  while (Balasan<xcb_generic_event_t> e{xcb_poll_for_queued_event(c)}) tanganiKejadian(e.get());
  if (!baik) {
    kotor_ = true;  // try again at the next take
    ubah.clear();
    return -1;
  }
  if (pernahAmbil_) jumlah_.fetch_add(1);  // the first picture is not counted
  pernahAmbil_ = true;
  return 1;
}

void TangkapX11::tungguTenang() const {
  if (atur_.tenang.count() <= 0 || !kotor_.load()) return;
  const Jam::time_point akhir = Jam::time_point(Jam::duration(waktuKotor_.load())) +
                                std::chrono::duration_cast<Jam::duration>(atur_.tenang);
  // Bounded by the setting even if the clock reading raced with a later damage.
  const auto sisa = std::min<Jam::duration>(akhir - Jam::now(), atur_.tenang);
  if (sisa > Jam::duration::zero()) std::this_thread::sleep_for(sisa);
}

void TangkapX11::pemberitahu(std::function<void()> f) {
  std::lock_guard l(muBeri_);
  beri_ = std::move(f);
}

void TangkapX11::beritahu() {
  std::lock_guard l(muBeri_);
  if (beri_) beri_();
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

// Waits for the X connection or the stop wake, at most `batasMs` (-1: no limit). True when the
// X connection has bytes to read.
bool TangkapX11::tungguBangun(int batasMs) {
  pollfd fd[2] = {{xcb_get_file_descriptor(tampilan_.c.get()), POLLIN, 0}, {bangun_, POLLIN, 0}};
  poll(fd, 2, batasMs);
  return (fd[0].revents & POLLIN) != 0;
}

// Takes the damage collected so far: the rectangles that touch the captured one, cut to it and
// made relative; their bounding rectangle when there are more than `kotakMaks`.
void TangkapX11::ambilKerusakan(std::vector<KotakX11>& hasil) {
  hasil.clear();
  xcb_connection_t* c = tampilan_.c.get();
  xcb_damage_subtract(c, dmg_.id, XCB_NONE, dmg_.wilayah);
  auto k = xcb_xfixes_fetch_region(c, dmg_.wilayah);
  Balasan<xcb_xfixes_fetch_region_reply_t> b(xcb_xfixes_fetch_region_reply(c, k, nullptr));
  if (!b) return;
  const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(b.get());
  const int n = xcb_xfixes_fetch_region_rectangles_length(b.get());
  KotakX11 semua{kotak_.lebar, kotak_.tinggi, 0, 0};  // x0, y0, x1, y1 while collecting
  for (int i = 0; i < n; ++i) {
    if (!berpotongan(r[i], kotak_)) continue;
    const int x0 = std::max<int>(r[i].x, kotak_.x) - kotak_.x;
    const int y0 = std::max<int>(r[i].y, kotak_.y) - kotak_.y;
    const int x1 = std::min<int>(r[i].x + r[i].width, kotak_.x + kotak_.lebar) - kotak_.x;
    const int y1 = std::min<int>(r[i].y + r[i].height, kotak_.y + kotak_.tinggi) - kotak_.y;
    hasil.push_back(KotakX11{x0, y0, x1 - x0, y1 - y0});
    semua = {std::min(semua.x, x0), std::min(semua.y, y0), std::max(semua.lebar, x1),
             std::max(semua.tinggi, y1)};
  }
  if (static_cast<int>(hasil.size()) > atur_.kotakMaks) {
    hasil.assign(1, KotakX11{semua.x, semua.y, semua.lebar - semua.x, semua.tinggi - semua.y});
  }
}

void TangkapX11::tanganiKejadian(const xcb_generic_event_t* e) {
  if ((e->response_type & 0x7f) != dmg_.dasarKejadian + XCB_DAMAGE_NOTIFY) return;
  if (!kotor_.load()) waktuKotor_ = Jam::now().time_since_epoch().count();
  kotor_ = true;
  beritahu();
}

// Publishes the working picture as the latest one; with `bandingkan` an unchanged picture is
// not published (the fixed-rate mode has no other way to tell).
void TangkapX11::simpanKerja(bool bandingkan) {
  if (bandingkan && kerja_ == gambar_) return;  // gambar_ is written only by this thread
  std::lock_guard l(mu_);
  gambar_.swap(kerja_);
  siap_ = true;
  jumlah_.fetch_add(1);
  beritahu();
}

// With Damage: waits for damage and passes the news on; the take does the grabbing.
void TangkapX11::jalan() {
  xcb_connection_t* c = tampilan_.c.get();
  bool terbaca = false;  // the last wait ended with bytes on the X connection
  while (!berhenti_) {
    bool ada = false;
    while (Balasan<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
      tanganiKejadian(e.get());
      ada = true;
    }
    if (xcb_connection_has_error(c)) {
      catatf("tangkap layar berhenti: sambungan X %q putus", tampilan_.nama);
      return;
    }
    if (terbaca && !ada) {
      // Bytes are waiting but none came to us: the take's task is reading a reply, and xcb
      // leaves the socket to it. Waiting on the socket again would return at once, so this
      // thread would spin until that task has read; let it read first. The take handles the
      // events its read queued.
      pollfd f{bangun_, POLLIN, 0};
      poll(&f, 1, kJedaBacaLainMs);
    }
    terbaca = tungguBangun(-1);
  }
}

// Without Damage: grabs the whole rectangle at a fixed rate and publishes it when it changed.
void TangkapX11::jalanTetap() {
  xcb_connection_t* c = tampilan_.c.get();
  const auto jeda = std::max(atur_.jedaMin, atur_.jedaTetap);
  Jam::time_point berikut = Jam::now();
  while (!berhenti_) {
    while (Balasan<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
    }
    if (xcb_connection_has_error(c)) {
      catatf("tangkap layar berhenti: sambungan X %q putus", tampilan_.nama);
      return;
    }
    const auto d = std::chrono::ceil<std::chrono::milliseconds>(berikut - Jam::now()).count();
    if (d > 0) {
      tungguBangun(static_cast<int>(d));
      continue;
    }
    berikut = Jam::now() + jeda;
    if (pengambil_->ambil(kerja_.data())) simpanKerja(true);
  }
}

}  // namespace kavra
