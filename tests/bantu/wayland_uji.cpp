/*
 * Runs a private headless Wayland desktop for tests. mulai checks the programs, makes a short
 * temporary folder, writes a session bus configuration, a portal description for a Python test
 * backend and the backend's control files, then starts dbus-daemon, PipeWire, mutter, the backend,
 * WirePlumber and, unless the backend is run with --pusat, kPortalPusat, waiting at each step
 * against one shared deadline. A failure sets sebab_ with the tail of the relevant log. Tests
 * steer the backend through files written by tulisKendali and read its calls from log.jsonl
 * through panggilan. JendelaWaylandUji runs a test window program in the same environment and
 * reads its output lines.
 */
#include "bantu/wayland_uji.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "bantu/proses_uji.h"
#include "bantu/tunggu_uji.h"

namespace kavra {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Bus name of the test backend, the desktop name used for the portal file and XDG_CURRENT_DESKTOP,
// and the path of the portal service.
constexpr const char* kNamaBackend = "org.freedesktop.impl.portal.desktop.kavrauji";
constexpr const char* kNamaDesktop = "kavrauji";
constexpr const char* kPortalPusat = "/usr/libexec/xdg-desktop-portal";

// Combined with the process id, gives every fixture its own Wayland display name.
std::atomic<int> nomorFixture{0};

// The full path of `program` on PATH (or itself when it holds a slash), empty when not there.
std::string cariProgram(const std::string& program) {
  // A path with a slash is checked directly; an empty PATH entry stands for the current directory,
  // and an unset PATH falls back to /usr/bin:/bin.
  if (program.find('/') != std::string::npos) {
    return access(program.c_str(), X_OK) == 0 ? program : "";
  }
  const char* path = getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(ss, d, ':')) {
    const std::string p = (d.empty() ? "." : d) + "/" + program;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// The last `n` bytes of a log, for failure texts.
std::string ekor(const fs::path& p, std::size_t n = 1500) {
  // E.g. a 4000-byte log keeps its last 1500 bytes, prefixed with "...".
  std::string s = isiBerkas(p);
  if (s.size() > n) s = "..." + s.substr(s.size() - n);
  return s;
}

// Shell single quoting: each ' becomes '\'' (close, escaped quote, reopen), so a'b becomes
// 'a'\''b'.
std::string kutip(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') {
      r += "'\\''";
    } else {
      r += c;
    }
  }
  return r + "'";
}

// Whether a Unix socket at `p` accepts a connection.
bool soketMenerima(const fs::path& p) {
  // A successful connect shows something listens; the socket file alone could exist without a
  // listener.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string s = p.string();
  // A path that does not fit sun_path with its NUL counts as not accepting rather than being
  // truncated.
  if (s.size() >= sizeof a.sun_path) {
    close(fd);
    return false;
  }
  std::memcpy(a.sun_path, s.c_str(), s.size() + 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Time left until the deadline, clamped at zero, for each wait that shares it.
std::chrono::milliseconds sisa(std::chrono::steady_clock::time_point akhir) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(
                      akhir - std::chrono::steady_clock::now()));
}

void tulisBerkas(const fs::path& p, const std::string& isi) {
  std::ofstream f(p, std::ios::trunc);
  f << isi;
}

}  // namespace

// A failed start does not throw: siap_ holds the result and sebab_ the reason.
WaylandUji::WaylandUji(const PengaturanWaylandUji& atur) { siap_ = mulai(atur); }

WaylandUji::WaylandUji(const std::vector<std::string>& monitor)
    : WaylandUji(PengaturanWaylandUji{.monitor = monitor}) {}

// Always false, so callers can write return gagal(...).
bool WaylandUji::gagal(const std::string& teks, const std::string& log) {
  sebab_ = teks;
  if (!log.empty()) sebab_ += "\n--- " + log + ":\n" + ekor(folder_ / log);
  return false;
}

bool WaylandUji::mulai(const PengaturanWaylandUji& atur) {
  const auto akhir = std::chrono::steady_clock::now() + atur.batas;
  // Version 2 or more passes --pusat to the backend and skips starting kPortalPusat.
  const bool pusatUji = atur.versiRemoteDesktop >= 2;
  for (const char* p : {"dbus-daemon", "dbus-send", "pipewire", "wireplumber", "mutter",
                        kPortalPusat, "/usr/bin/python3"}) {
    // tidakTerpasang_ lets tests tell missing software from a failed start.
    if (cariProgram(p).empty()) {
      tidakTerpasang_ = true;
      return gagal(std::string(p) + " is not installed");
    }
  }

  // A short folder: the bus and Wayland sockets live inside it (sun_path holds 108 bytes).
  std::string pola = "/tmp/kavra-wl-XXXXXX";
  if (!mkdtemp(pola.data())) return gagal("mkdtemp failed");
  folder_ = pola;
  const int n = nomorFixture.fetch_add(1);
  namaWayland_ = "wayland-kavra-" + std::to_string(getpid()) + "-" + std::to_string(n);
  namaDesktop_ = kNamaDesktop;
  namaBackend_ = kNamaBackend;
  for (const char* d : {"home", "xdg", "portal", "layanan", "backend"}) {
    fs::create_directory(folder_ / d);
  }
  // XDG_RUNTIME_DIR is expected to be owner-only.
  chmod((folder_ / "xdg").c_str(), 0700);

  // The bus activates only what is listed here: the permission store the portal keeps grants in.
  // The system's own list would also start the document portal, which mounts a FUSE folder in
  // XDG_RUNTIME_DIR.
  tulisBerkas(folder_ / "layanan" / "org.freedesktop.impl.portal.PermissionStore.service",
              "[D-BUS Service]\nName=org.freedesktop.impl.portal.PermissionStore\n"
              "Exec=/usr/libexec/xdg-permission-store\n");
  // The bus listens on a socket in the folder, activates services only from layanan and allows any
  // send, eavesdrop and name ownership.
  tulisBerkas(folder_ / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
              "  <listen>unix:path=" +
                  (folder_ / "bus").string() +
                  "</listen>\n"
                  "  <servicedir>" +
                  (folder_ / "layanan").string() +
                  "</servicedir>\n"
                  "  <policy context=\"default\">\n    <allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                  "  </policy>\n</busconfig>\n");
  // Tells the portal service that the backend's bus name provides ScreenCast and RemoteDesktop for
  // this desktop name.
  tulisBerkas(folder_ / "portal" / (namaDesktop_ + ".portal"),
              "[portal]\nDBusName=" + namaBackend_ +
                  "\nInterfaces=org.freedesktop.impl.portal.ScreenCast;"
                  "org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=" +
                  namaDesktop_ + "\n");
  // The default answer and the version are on disk before any process starts.
  aturJawaban(JawabanPortal::Setuju);
  tulisKendali("versi_rd", std::to_string(atur.versiRemoteDesktop));

  // Each child keeps its log name; the returned reference stays valid while the vector grows,
  // since the object lives behind a unique_ptr.
  auto mulaiProses = [&](std::vector<std::string> argv, std::vector<std::string> env,
                         const std::string& log) -> ProsesUji& {
    proses_.push_back({std::make_unique<ProsesUji>(argv, env, (folder_ / log).string()), log});
    return *proses_.back().proses;
  };

  // The bus prints its address once it listens.
  ProsesUji& bus = mulaiProses({"dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(),
                                "--nofork", "--nopidfile", "--print-address=1"},
                               envBus(), "dbus.log");
  // Polls dbus.log for the line starting "unix:"; the bus ending also stops the wait but leaves
  // alamatBus_ empty, so adaBus true then means it ended and false means the deadline passed.
  const bool adaBus = tungguSampai(
      [&] {
        const std::string s = isiBerkas(folder_ / "dbus.log");
        const auto a = s.find("unix:");
        const auto b = s.find('\n', a);
        if (a == std::string::npos || b == std::string::npos) return bus.selesai();
        alamatBus_ = s.substr(a, b - a);
        return true;
      },
      sisa(akhir));
  if (alamatBus_.empty()) {
    return gagal(adaBus ? "dbus-daemon ended" : "dbus-daemon gave no address", "dbus.log");
  }

  // Taken after the address is known, so every later child gets DBUS_SESSION_BUS_ADDRESS.
  const std::vector<std::string> env = envBus();
  pipewire_ = &mulaiProses({"pipewire"}, env, "pipewire.log");
  std::vector<std::string> argvMutter = {"mutter", "--headless", "--wayland", "--no-x11"};
  // Each monitor string becomes its own --virtual-monitor argument, e.g. two entries give two
  // pairs.
  for (const std::string& m : atur.monitor) {
    argvMutter.push_back("--virtual-monitor");
    argvMutter.push_back(m);
  }
  argvMutter.push_back("--wayland-display=" + namaWayland_);
  mulaiProses(argvMutter, env, "mutter.log");
  std::vector<std::string> argvBackend = {"/usr/bin/python3", KAVRA_PORTAL_UJI,
                                          (folder_ / "backend").string(), namaBackend_};
  if (pusatUji) argvBackend.push_back("--pusat");
  ProsesUji& backend = mulaiProses(argvBackend, env, "backend.log");

  // WirePlumber gives up at once when PipeWire does not answer yet.
  const fs::path soketPw = folder_ / "xdg" / "pipewire-0";
  // PipeWire's exit also ends the wait, so it is checked again afterwards.
  if (!tungguSampai([&] { return soketMenerima(soketPw) || pipewire_->selesai(); }, sisa(akhir)) ||
      pipewire_->selesai()) {
    return gagal("PipeWire did not start", "pipewire.log");
  }
  mulaiProses({"wireplumber"}, env, "wireplumber.log");

  // The portal service reads the backend's properties when it starts: the backend comes first.
  if (!tungguNama({namaBackend_}, akhir)) {
    // Exit code 3 from the backend is read as missing Python modules; any other failure keeps the
    // reason tungguNama already set.
    if (backend.selesai() && backend.henti() == 3) {
      tidakTerpasang_ = true;
      return gagal("python3-dbus or python3-gi is not installed", "backend.log");
    }
    return false;
  }
  if (!pusatUji) {
    std::vector<std::string> envPortal = env;
    envPortal.push_back("XDG_CURRENT_DESKTOP=" + namaDesktop_);
    envPortal.push_back("XDG_DESKTOP_PORTAL_DIR=" + (folder_ / "portal").string());
    mulaiProses({kPortalPusat, "--verbose"}, envPortal, "portal.log");
  }

  // Mutter's two services and the portal's Desktop name must all be on the bus.
  if (!tungguNama({"org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.RemoteDesktop",
                   "org.freedesktop.portal.Desktop"},
                  akhir)) {
    return false;
  }
  const fs::path xdg = folder_ / "xdg";
  // Mutter creates the display socket in XDG_RUNTIME_DIR.
  if (!tungguSampai([&] { return soketMenerima(xdg / namaWayland_); }, sisa(akhir))) {
    return gagal("no Wayland socket in " + xdg.string(), "mutter.log");
  }
  return true;
}

// Each poll first fails on any ended child (with its log), then lists the bus names with dbus-send
// and collects every string "..." value; it succeeds once all requested names are present.
bool WaylandUji::tungguNama(const std::vector<std::string>& nama,
                            std::chrono::steady_clock::time_point akhir) {
  const std::string perintah = "DBUS_SESSION_BUS_ADDRESS=" + kutip(alamatBus_) +
                               " dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                               "/org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null";
  std::string berakhir;
  std::set<std::string> ada;
  const bool ok = tungguSampai(
      [&] {
        for (Anak& a : proses_) {
          if (a.proses->selesai()) {
            berakhir = a.log;
            return true;
          }
        }
        const std::string s = jalankanSh(perintah).first;
        ada.clear();
        for (std::size_t a = s.find("string \""); a != std::string::npos;
             a = s.find("string \"", a)) {
          // Skips the 8 characters of the prefix string ".
          a += 8;
          ada.insert(s.substr(a, s.find('"', a) - a));
        }
        for (const std::string& n : nama) {
          if (!ada.count(n)) return false;
        }
        return true;
      },
      sisa(akhir));
  if (!berakhir.empty()) return gagal("a program ended while starting", berakhir);
  if (ok) return true;
  std::string hilang;
  for (const std::string& n : nama) {
    if (!ada.count(n)) hilang += " " + n;
  }
  // A missing Mutter name points at mutter.log, a missing portal Desktop at portal.log, anything
  // else at backend.log.
  const std::string log = hilang.find("Mutter") != std::string::npos           ? "mutter.log"
                          : hilang.find("portal.Desktop") != std::string::npos ? "portal.log"
                                                                               : "backend.log";
  return gagal("not on the bus in time:" + hilang, log);
}

WaylandUji::~WaylandUji() {
  // Everything gets SIGTERM at once, then each is reaped and its group swept with SIGKILL (the
  // bus's activated services are in the bus's group).
  std::vector<pid_t> grup;
  // Newest first; a negative pid signals the child's whole process group, and only started
  // children (pid > 0) are included.
  for (auto it = proses_.rbegin(); it != proses_.rend(); ++it) {
    const pid_t p = it->proses->pid();
    if (p > 0) {
      kill(-p, SIGTERM);
      grup.push_back(p);
    }
  }
  // Waits up to two seconds for each, then SIGKILL to every group removes what is left, such as
  // bus-activated services.
  for (auto it = proses_.rbegin(); it != proses_.rend(); ++it) it->proses->henti(2s);
  for (pid_t p : grup) kill(-p, SIGKILL);
  proses_.clear();
  // KAVRA_UJI_SIMPAN_WAYLAND=1 keeps the folder and its logs for a look after the test.
  if (!folder_.empty() && !getenv("KAVRA_UJI_SIMPAN_WAYLAND")) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

// Entries starting with '-' name variables to unset, so children see no outer display or desktop;
// the bus address is added only once known, so dbus-daemon itself starts without it.
std::vector<std::string> WaylandUji::envBus() const {
  std::vector<std::string> e = {"HOME=" + (folder_ / "home").string(),
                                "XDG_RUNTIME_DIR=" + (folder_ / "xdg").string(),
                                "-DISPLAY",
                                "-WAYLAND_DISPLAY",
                                "-XDG_SESSION_TYPE",
                                "-XDG_CURRENT_DESKTOP",
                                "GSETTINGS_BACKEND=memory",
                                "NO_AT_BRIDGE=1"};
  if (!alamatBus_.empty()) e.push_back("DBUS_SESSION_BUS_ADDRESS=" + alamatBus_);
  return e;
}

// For programs under test: the bus environment with the three unsets replaced by values pointing
// at this display and desktop.
std::vector<std::string> WaylandUji::env() const {
  std::vector<std::string> e = envBus();
  std::erase_if(e, [](const std::string& s) {
    return s == "-WAYLAND_DISPLAY" || s == "-XDG_SESSION_TYPE" || s == "-XDG_CURRENT_DESKTOP";
  });
  e.push_back("WAYLAND_DISPLAY=" + namaWayland_);
  e.push_back("XDG_SESSION_TYPE=wayland");
  e.push_back("XDG_CURRENT_DESKTOP=" + namaDesktop_);
  e.push_back("QT_QPA_PLATFORM=wayland");
  return e;
}

// Applies env() to this process: '-' entries are unset, others are split at the first '='.
void WaylandUji::pasangEnv() const {
  for (const std::string& s : env()) {
    if (s.starts_with('-')) {
      unsetenv(s.c_str() + 1);
    } else {
      const auto i = s.find('=');
      setenv(s.substr(0, i).c_str(), s.c_str() + i + 1, 1);
    }
  }
}

void WaylandUji::tulisKendali(const std::string& nama, const std::string& isi) const {
  // Written whole and renamed, so the backend never reads half a file.
  const fs::path p = folder_ / "backend" / nama;
  tulisBerkas(p.string() + ".baru", isi);
  fs::rename(p.string() + ".baru", p);
}

void WaylandUji::aturJawaban(JawabanPortal j) {
  // Indexed by the enum value, so this order must match JawabanPortal's.
  const char* teks[] = {"setuju", "tanpa_kendali", "tolak", "batal"};
  tulisKendali("jawaban", teks[static_cast<int>(j)]);
}

// Asks the backend to close all sessions and returns the uint32 in the reply; -1 when dbus-send
// fails or the reply has none.
int WaylandUji::tutupSesi() {
  const auto [keluar, st] = jalankanSh("DBUS_SESSION_BUS_ADDRESS=" + kutip(alamatBus_) +
                                       " dbus-send --session --print-reply --dest=" + namaBackend_ +
                                       " /org/kavra/PortalUji org.kavra.PortalUji.TutupSemua 2>&1");
  const auto a = keluar.find("uint32 ");
  if (st != 0 || a == std::string::npos) return -1;
  // Skips the 7 characters of "uint32 ".
  return std::stoi(keluar.substr(a + 7));
}

void WaylandUji::hentiPipeWire() {
  if (!pipewire_ || pipewire_->pid() <= 0) return;
  // Only the PipeWire process itself is killed, not its group, then reaped.
  kill(pipewire_->pid(), SIGKILL);
  pipewire_->henti(2s);
}

// Reads every complete JSON line the backend logged; an empty metode keeps them all.
std::vector<nlohmann::json> WaylandUji::panggilan(const std::string& metode) const {
  std::vector<nlohmann::json> v;
  std::ifstream f(folder_ / "backend" / "log.jsonl");
  std::string baris;
  while (std::getline(f, baris)) {
    auto j = nlohmann::json::parse(baris, nullptr, false);
    if (j.is_discarded()) continue;  // a line still being written
    if (metode.empty() || j.value("metode", "") == metode) v.push_back(std::move(j));
  }
  return v;
}

int WaylandUji::jumlahSesiDibuat() const {
  return static_cast<int>(panggilan("CreateSession").size());
}

int WaylandUji::jumlahSesiDimulai() const {
  int n = 0;
  // Counts Start calls whose respons is 0; a missing respons counts as -1 and is not counted.
  for (const auto& j : panggilan("Start")) n += j.value("respons", -1) == 0;
  return n;
}

std::optional<nlohmann::json> WaylandUji::terakhir(const std::string& metode) const {
  auto v = panggilan(metode);
  if (v.empty()) return std::nullopt;
  return v.back();
}

JendelaWaylandUji::JendelaWaylandUji(const WaylandUji& w, int layar,
                                     std::chrono::milliseconds batas) {
  static std::atomic<int> nomor{0};
  // The counter gives each window its own output log in the fixture folder; a negative layar omits
  // --layar.
  keluaran_ = w.folder() / ("jendela-" + std::to_string(nomor.fetch_add(1)) + ".log");
  std::vector<std::string> argv = {KAVRA_JENDELA_WAYLAND_UJI};
  if (layar >= 0) {
    argv.push_back("--layar");
    argv.push_back(std::to_string(layar));
  }
  proses_ = std::make_unique<ProsesUji>(argv, w.env(), keluaran_.string());
  // Ready once a line starting "siap" appears within batas.
  siap_ = tunggu("siap", 0, batas).has_value();
}

JendelaWaylandUji::~JendelaWaylandUji() = default;

// Only lines ending in a newline are returned.
std::vector<std::string> JendelaWaylandUji::baris() const {
  std::vector<std::string> v;
  const std::string isi = isiBerkas(keluaran_);
  std::size_t a = 0;
  for (std::size_t b = isi.find('\n'); b != std::string::npos; a = b + 1, b = isi.find('\n', a)) {
    v.push_back(isi.substr(a, b - a));  // a last line without its newline is still being written
  }
  return v;
}

// The first line from index mulaiDari on that starts with awalan; nullopt when none appears within
// batas.
std::optional<std::string> JendelaWaylandUji::tunggu(const std::string& awalan,
                                                     std::size_t mulaiDari,
                                                     std::chrono::milliseconds batas) const {
  std::optional<std::string> hasil;
  tungguSampai(
      [&] {
        const auto v = baris();
        for (std::size_t i = mulaiDari; i < v.size(); ++i) {
          if (v[i].starts_with(awalan)) {
            hasil = v[i];
            return true;
          }
        }
        return false;
      },
      batas);
  return hasil;
}

}  // namespace kavra
