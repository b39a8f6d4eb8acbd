/*
 * Implements the Wayland platform on a desktop-portal session and a PipeWire stream. tangkapMulai
 * opens the portal session on first use, which shows the desktop's dialog, and then opens a stream
 * for the chosen monitor. Picture reads and size and cursor queries go to that stream, while
 * mouse, wheel and key events are translated and sent through the session. mu_ guards the session,
 * the stream, its bounds and the notifier; Masukan's own mutex orders injected input and the
 * held-modifier bookkeeping; muVersi_ guards the cached portal versions. The session's close
 * callback and the stream both call the notifier set by tangkapPemberitahu.
 */
#include "platform/wayland/platform_wayland.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "dasar/folder_data.h"
#include "dasar/log.h"
#include "platform/peta_kunci.h"
#include "platform/peta_kunci_linux.h"

namespace kavra {
namespace {

// One modifier as the wire mask knows it, paired with the keysym and evdev code used to press or
// release it through the portal.
struct ModifierWayland {
  std::uint64_t bit;
  std::uint32_t keysym;
  int evdev;
};
// As on X11: the wire's Ctrl (Perintah) is Control, the wire's Windows key (Kontrol) is Super.
constexpr std::array<ModifierWayland, 4> kModifier = {{
    {kModShift, 0xffe1, KEY_LEFTSHIFT},
    {kModPerintah, 0xffe3, KEY_LEFTCTRL},
    {kModOpsi, 0xffe9, KEY_LEFTALT},
    {kModKontrol, 0xffeb, KEY_LEFTMETA},
}};

// Any button other than middle or right, unknown values included, becomes the left button.
int tombolEvdev(TombolAsli t) {
  switch (t) {
    case TombolAsli::Tengah:
      return BTN_MIDDLE;
    case TombolAsli::Kanan:
      return BTN_RIGHT;
    default:
      return BTN_LEFT;
  }
}

// Bounds as the portal reports them: its position and logical size. They are used for streams not
// being captured.
BatasLayar batasAliran(const AliranPortal& a) {
  return {static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.lebar),
          static_cast<double>(a.tinggi)};
}

}  // namespace

// Built once on the first call and shared by every caller for the rest of the process.
const TeksPlatform& teksPlatformWayland() {
  static const TeksPlatform t = {
      "Linux",
      "Pengguna komputer itu tidak mengizinkan berbagi layar di dialog sistem",
      "Kendali jarak jauh tidak diaktifkan di dialog sistem komputer itu: sesi ini hanya melihat",
      "berbagi layar Linux gagal (%d)",
      "kirim / ambil file belum tersedia di Linux",
      "Pilih layar dan aktifkan kendali jarak jauh di dialog sistem",
      "Papan klip komputer itu tidak bisa dipakai di sesi Wayland-nya: salin-tempel teks dan file "
      "tidak tersedia",
  };
  return t;
}

// The input state of the portal session: modifiers held for event masks, keys held by the
// viewer, and where the pointer went last.
struct PlatformWayland::Masukan {
  std::mutex mu;
  std::array<bool, 4> aktif{};  // modifier held for a mask, by kModifier index
  // The mask last reported by the viewer's own modifier keys. Other events' masks are pressed only
  // around that event and then reset to this one.
  std::uint64_t maskPengguna = 0;
  std::map<int, std::pair<std::uint32_t, int>> ditekan;  // wire code -> keysym, evdev code
  // Last pointer position the viewer sent, in picture coordinates, unscaled; posisiKursor falls
  // back to it.
  double x = 0, y = 0;

  // Sends only the changes needed to make the held set equal `mask`. For example, with Shift held
  // and mask Control+Shift, only a Control press goes out.
  void aturMask(SesiPortal& s, std::uint64_t mask) {
    for (std::size_t i = 0; i < kModifier.size(); ++i) {
      const bool mau = (mask & kModifier[i].bit) != 0;
      if (mau != aktif[i]) {
        s.kunci(kModifier[i].keysym, kModifier[i].evdev, mau);
        aktif[i] = mau;
      }
    }
  }
};

PlatformWayland::PlatformWayland(PengaturanWayland atur)
    : atur_(std::move(atur)), masukan_(std::make_unique<Masukan>()) {}

// Stopping first clears the session's close callback, which captures `this`, before the members
// are destroyed.
PlatformWayland::~PlatformWayland() { tangkapHenti(); }

// A read that saw ScreenCast is kept for good. A read with ScreenCast 0 is kept only for
// ulangVersi, so with 5000 ms a failed read is retried at most every five seconds. muVersi_ stays
// held across the blocking read (up to batasVersi), so concurrent callers wait instead of reading
// twice.
std::optional<VersiPortal> PlatformWayland::versi() {
  std::lock_guard l(muVersi_);
  const auto kini = std::chrono::steady_clock::now();
  // Versions do not change within a desktop session: a good read is kept.
  if (adaVersi_ && (versi_.screenCast > 0 || kini - versiDibaca_ < atur_.ulangVersi)) {
    return versi_;
  }
  auto v = bacaVersiPortal(atur_.batasVersi);
  // Not asked yet (the program's Qt application is still starting): nothing is known.
  if (!v) return std::nullopt;
  versi_ = *v;
  versiDibaca_ = kini;
  adaVersi_ = true;
  return versi_;
}

std::shared_ptr<SesiPortal> PlatformWayland::sesi() const {
  std::lock_guard l(mu_);
  return sesi_;
}

std::shared_ptr<AliranPipeWire> PlatformWayland::aliran() const {
  std::lock_guard l(mu_);
  return aliran_;
}

DaftarLayarAsli PlatformWayland::daftarLayar() {
  DaftarLayarAsli d;
  std::lock_guard l(mu_);
  // With no session the list is empty.
  if (!sesi_) return d;
  for (const AliranPortal& a : sesi_->aliran()) {
    // The stream captured now is listed in its picture's size.
    d.layar.push_back(aliran_ && a.node == aliranKini_.node && adaBatas_ ? batas_ : batasAliran(a));
  }
  return d;
}

// The stream is taken out under mu_ but its notifier is cleared after the lock is released, so no
// stream call is made while mu_ is held.
void PlatformWayland::hentiAliran() {
  std::shared_ptr<AliranPipeWire> lama;
  {
    std::lock_guard l(mu_);
    lama = std::move(aliran_);
  }
  if (lama) lama->pemberitahu(nullptr);
}

// Result codes: 0 started, 1 the session did not start, 2 refused or the dialog timed out, 3 the
// PipeWire connection or stream failed. A closed or absent session is replaced; otherwise it is
// reused and only the stream changes.
MulaiTangkapAsli PlatformWayland::tangkapMulai(int indeks) {
  hentiAliran();
  MulaiTangkapAsli m;
  std::shared_ptr<SesiPortal> s = sesi();
  if (!s || s->tertutup()) {
    // The desktop asks its user now; nothing is held meanwhile, so the window and the
    // injection stay responsive.
    if (atur_.portal.berkasToken.empty()) {
      // The restore token lives in the data folder, so a later session start can hand it back to
      // the portal.
      atur_.portal.berkasToken = std::filesystem::path(folderData()) / "portal-token";
    }
    // dialog_ lets pesanIzin, called from other tasks, show the dialog hint while mulai blocks.
    dialog_ = true;
    auto baru = SesiPortal::mulai(atur_.portal);
    dialog_ = false;
    if (!baru) {
      catatf("wayland: berbagi layar tidak dimulai: %v", baru.error().teks);
      const JenisGalat j = baru.error().jenis;
      m.kode = j == JenisGalat::Tolak || j == JenisGalat::WaktuHabis ? 2 : 1;
      return m;
    }
    s = std::shared_ptr<SesiPortal>(std::move(*baru));
    // When the desktop ends the session, the current notifier is copied under mu_ and called
    // unlocked, so the capture loop wakes and sees tangkapBerakhir.
    s->saatTertutup([this] {
      std::function<void()> f;
      {
        std::lock_guard l(mu_);
        f = pemberitahu_;
      }
      if (f) f();
    });
    // sesi_ is published only after a successful start.
    std::lock_guard l(mu_);
    sesi_ = s;
  }
  const auto& daftar = s->aliran();
  const int n = static_cast<int>(daftar.size());
  // An out-of-range indeks falls back to the first stream: indeks 3 with two streams captures
  // stream 0. mulai never returns an empty list.
  const AliranPortal a = daftar[static_cast<std::size_t>(indeks >= 0 && indeks < n ? indeks : 0)];
  auto fd = s->bukaPipeWire();
  if (!fd) {
    catatf("wayland: %v", fd.error().teks);
    m.kode = 3;
    return m;
  }
  auto buka = AliranPipeWire::buka(*fd, a.node, atur_.aliran);
  if (!buka) {
    catatf("wayland: aliran layar tidak tersambung: %v", buka.error().teks);
    m.kode = 3;
    return m;
  }
  std::shared_ptr<AliranPipeWire> al(std::move(*buka));
  int w = 0, h = 0;
  // The stream's picture size replaces the portal's logical size while the position stays the
  // portal's; kirimMouse scales between the two.
  al->ukuran(w, h);
  BatasLayar b{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(w),
               static_cast<double>(h)};
  std::function<void()> f;
  {
    std::lock_guard l(mu_);
    aliran_ = al;
    aliranKini_ = a;
    mulaiAliran_ = std::chrono::steady_clock::now();
    // The retry count and the end-seen time restart so both count from this stream.
    diminta_ = 0;
    aliranPutus_.reset();
    batas_ = b;
    adaBatas_ = true;
    f = pemberitahu_;
  }
  // Attached after publishing, so the new stream wakes the same listener.
  if (f) al->pemberitahu(f);
  m.kode = 0;
  m.adaBatas = true;
  m.batas = b;
  return m;
}

int PlatformWayland::tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) {
  std::vector<KotakAsli> ubah;
  return tangkapAmbilUbah(tujuan, lebar, tinggi, false, ubah);
}

// Returns -1 when no stream runs. While no picture has arrived and the stream has not ended, a
// picture is asked for again once per period: with 300 ms and mintaMaks 5, requests go out at the
// first failed read after 300, 600, 900, 1200 and 1500 ms, then stop.
int PlatformWayland::tangkapAmbilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi,
                                      bool sebagian, std::vector<KotakAsli>& ubah) {
  ubah.clear();
  auto al = aliran();
  if (!al) return -1;
  const int r = al->ambilUbah(tujuan, lebar, tinggi, sebagian, ubah);
  if (r < 0 && al->jumlahGambar() == 0 && !al->putus()) {
    // Still no first picture: the compositor may have lost it while the stream was set up.
    std::lock_guard l(mu_);
    const auto lama = std::chrono::steady_clock::now() - mulaiAliran_;
    if (diminta_ < atur_.mintaMaks && lama >= atur_.mintaGambarPertama * (diminta_ + 1)) {
      ++diminta_;
      catatf("wayland: belum ada gambar pertama, minta lagi (%d)", diminta_);
      al->mintaGambar();
    }
  }
  return r;
}

// Kept for later streams and for the session close callback, and handed to the current stream if
// one runs.
void PlatformWayland::tangkapPemberitahu(std::function<void()> f) {
  std::shared_ptr<AliranPipeWire> al;
  {
    std::lock_guard l(mu_);
    pemberitahu_ = f;
    al = aliran_;
  }
  if (al) al->pemberitahu(std::move(f));
}

// The close callback is cleared before the session is released, so a late Closed signal no longer
// calls into this platform. adaBatas_ false makes kirimMouse drop events.
void PlatformWayland::tangkapHenti() {
  hentiAliran();
  std::shared_ptr<SesiPortal> s;
  {
    std::lock_guard l(mu_);
    s = std::move(sesi_);
    adaBatas_ = false;
  }
  if (s) s->saatTertutup(nullptr);
  // The portal session closes here, with the last owner.
}

// Refreshes batas_ with the stream's current picture size and keeps its position. A zero or
// negative size returns false and leaves batas_ as it was.
bool PlatformWayland::tangkapUkuran(int& lebar, int& tinggi) {
  auto al = aliran();
  if (!al) return false;
  al->ukuran(lebar, tinggi);
  if (lebar <= 0 || tinggi <= 0) return false;
  std::lock_guard l(mu_);
  batas_.lebar = lebar;
  batas_.tinggi = tinggi;
  return true;
}

// A desktop-closed session is reported at once. An ended stream in a live session is reported only
// after tungguSebabTutup from the first time it is seen: with 500 ms, a break first seen at t
// stays silent until t+500 ms, leaving time for Closed to arrive and give its own message.
std::optional<std::string> PlatformWayland::tangkapBerakhir() {
  auto s = sesi();
  if (s) {
    if (auto t = s->tertutup()) return "Desktop komputer itu mengakhiri berbagi layar";
  }
  if (auto al = aliran()) {
    if (auto p = al->putus()) {
      const auto kini = std::chrono::steady_clock::now();
      std::lock_guard l(mu_);
      if (!aliranPutus_) aliranPutus_ = kini;
      if (kini - *aliranPutus_ < atur_.tungguSebabTutup) return std::nullopt;
      return "Aliran layar komputer itu terputus: " + *p;
    }
  }
  return std::nullopt;
}

// True when no session exists or it is closed, that is, when a capture start would show the
// desktop's dialog.
bool PlatformWayland::tanyaDesktop() {
  auto s = sesi();
  return !s || s->tertutup().has_value();
}

void PlatformWayland::kirimMouse(const MouseAsli& e) {
  auto s = sesi();
  // Dropped without a controlling session; the next check also drops events before any capture
  // bounds exist.
  if (!s || !s->kendali()) return;
  AliranPortal a;
  BatasLayar b;
  {
    std::lock_guard l(mu_);
    if (!adaBatas_) return;
    a = aliranKini_;
    b = batas_;
  }
  // Positions arrive in the picture's pixels; the portal's range is the stream's logical size.
  const double sx = a.adaUkuran && b.lebar > 0 ? a.lebar / b.lebar : 1.0;
  const double sy = a.adaUkuran && b.tinggi > 0 ? a.tinggi / b.tinggi : 1.0;
  // With stream logical width 1920, picture width 3840 and b.x 0, sx is 0.5, so picture x 1000
  // becomes 500 in the portal's range.
  const double x = (e.x - b.x) * sx;
  const double y = (e.y - b.y) * sy;
  Masukan& m = *masukan_;
  std::lock_guard l(m.mu);
  m.x = e.x;
  m.y = e.y;
  s->gerak(a.node, x, y);
  // For a press or release, the event's mask is held only around the button and then the viewer's
  // own mask is restored. A click carrying Control thus presses Control for that click when the
  // viewer's mask lacks it.
  if (e.jenis == MouseAsli::Jenis::Tekan || e.jenis == MouseAsli::Jenis::Lepas) {
    m.aturMask(*s, e.mask);
    s->tombol(tombolEvdev(e.tombol), e.jenis == MouseAsli::Jenis::Tekan);
    m.aturMask(*s, m.maskPengguna);
  }
}

void PlatformWayland::kirimRoda(int baris) {
  auto s = sesi();
  if (!s || !s->kendali() || baris == 0) return;
  // A positive wire wheel scrolls up; the portal's positive steps scroll down.
  const int n = std::min(std::abs(baris), atur_.rodaMaks);
  // Taken so wheel steps stay ordered with the other injected input.
  std::lock_guard l(masukan_->mu);
  s->rodaDiskrit(baris > 0 ? -n : n);
}

// Keys with neither a keysym nor an evdev code are dropped. Modifier keys pass through as they are
// and update the held table and the viewer's mask. Other keys are wrapped in the event's mask, and
// a release reuses the values recorded at press.
void PlatformWayland::kirimKunci(const KunciAsli& e) {
  const std::uint32_t keysym = keysymDariWire(e.kodeWire);
  const int evdev = kodeEvdevDariWire(e.kodeWire);
  if (!keysym && !evdev) return;
  auto s = sesi();
  if (!s || !s->kendali()) return;
  Masukan& m = *masukan_;
  std::lock_guard l(m.mu);
  if (const std::uint64_t bit = bitModifierWire(e.kodeWire)) {
    s->kunci(keysym, evdev, e.turun);
    for (std::size_t i = 0; i < kModifier.size(); ++i) {
      // An entry is marked only when both bit and keysym match, so a modifier key with another
      // keysym leaves the entry aturMask would release unchanged.
      if (kModifier[i].bit == bit && kModifier[i].keysym == keysym) m.aktif[i] = e.turun;
    }
    m.maskPengguna = e.mask;
    // After a modifier release, modifiers pressed for earlier events are brought back in line with
    // the viewer's mask.
    if (!e.turun) m.aturMask(*s, m.maskPengguna);
    return;
  }
  if (e.turun) {
    // The event's mask stays held until this key's release restores the viewer's mask.
    m.aturMask(*s, e.mask);
    s->kunci(keysym, evdev, true);
    m.ditekan[e.kodeWire] = {keysym, evdev};
    return;
  }
  std::pair<std::uint32_t, int> k{keysym, evdev};
  // A release uses the keysym and code recorded at press, so the same key is released even if the
  // mapping differs now.
  if (auto it = m.ditekan.find(e.kodeWire); it != m.ditekan.end()) {
    k = it->second;
    m.ditekan.erase(it);
  }
  m.aturMask(*s, e.mask);
  s->kunci(k.first, k.second, false);
  m.aturMask(*s, m.maskPengguna);
}

// The stream's cursor is preferred, offset by the capture position; otherwise the last position
// the viewer sent is used.
void PlatformWayland::posisiKursor(double& x, double& y) {
  std::shared_ptr<AliranPipeWire> al;
  BatasLayar b;
  {
    std::lock_guard l(mu_);
    al = aliran_;
    b = batas_;
  }
  if (al) {
    if (auto k = al->kursor()) {
      x = b.x + k->x;
      y = b.y + k->y;
      return;
    }
  }
  std::lock_guard l(masukan_->mu);
  x = masukan_->x;
  y = masukan_->y;
}

KunciAsli PlatformWayland::kombinasiPaksaKeluar() const {
  return {46, 117, true, kModPerintah | kModOpsi};  // Delete with Control + Alt
}

// Until the portal could be asked, the permissions count as there: the capture start asks the
// desktop and says what it answered.
bool PlatformWayland::izinLayar() {
  const auto v = versi();
  return !v || v->screenCast > 0;
}

bool PlatformWayland::izinAkses() {
  // Once a session exists, access means the desktop granted both pointer and keyboard.
  if (auto s = sesi()) return s->kendali();
  const auto v = versi();
  return !v || v->remoteDesktop > 0;
}

std::string PlatformWayland::pesanIzin() {
  // While the dialog is open its hint wins; a session without control gets the view-only text;
  // otherwise the message is empty.
  if (dialog_) return teksPlatformWayland().izinDialog;
  if (auto s = sesi(); s && !s->kendali()) {
    return "Sesi ini hanya melihat: kendali jarak jauh tidak diaktifkan di dialog sistem";
  }
  return {};
}

std::uint64_t PlatformWayland::jumlahGambar() const {
  auto al = aliran();
  return al ? al->jumlahGambar() : 0;
}

std::chrono::nanoseconds PlatformWayland::waktuCpuTangkap() const {
  auto al = aliran();
  return al ? al->waktuCpu() : std::chrono::nanoseconds::zero();
}

Hasil<std::shared_ptr<PlatformAsli>> bukaPlatformWayland(PengaturanWayland atur) {
  // Without a session bus address the portal cannot be reached, so no platform is created.
  if (alamatBusSesi().empty()) {
    return gagal("sesi Wayland tanpa bus sesi D-Bus: portal desktop tidak bisa dihubungi");
  }
  return std::make_shared<PlatformWayland>(std::move(atur));
}

}  // namespace kavra
