// The desktop workload benchmark of the Wayland backend beside the X11 one, on the same picture:
// a private headless compositor with one 1920 x 1080 monitor (or, with --x11, a 1920 x 1080
// Xvfb), the relay on loopback, the host agent in a child process on that desktop's backend, a
// viewer canvas in this process and the Qt workload program (bench_beban_qt) full screen on the
// desktop. Each phase prints the bytes to the viewer, the host's CPU seconds, the desktop's
// (compositor, PipeWire, portal; or the X server), frames and frames per second, the latency from
// a change to the viewer's canvas showing it (the workload's marker square), and the PSNR of the
// canvas against the workload's own picture after 3 s still.
//
//   bench_beban_wayland [--x11] [--fase ketik,gulir,seret,video,diam] [--tanpa-sandi]
//
// --tanpa-sandi: the viewer offers no end-to-end handshake (the host runs the plain session).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "bantu/wayland_uji.h"
#include "bantu/xvfb_uji.h"
#include "beban_ukur.h"
#include "dasar/lingkungan.h"
#include "kodek/bingkai.h"
#include "kodek/kanvas.h"
#include "platform/kejadian_tuan.h"
#include "platform/platform.h"
#include "platform/wayland/platform_wayland.h"
#include "platform/x11/platform_x11.h"
#include "sambung/sambung_tamu.h"
#include "tuan/agen_tuan.h"

extern char** environ;

namespace kavra::beban {
namespace {

using namespace std::chrono_literals;
constexpr int kLebar = 1920, kTinggi = 1080;
constexpr int kPusatPenanda = 16;  // the centre of the workload's marker square

int indukDari(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto tutup = isi.rfind(')');
  if (tutup == std::string::npos) return -1;
  std::istringstream s(isi.substr(tutup + 2));
  std::string state;
  int induk = -1;
  s >> state >> induk;
  return induk;
}

// CPU seconds of every living descendant of this process, by pid.
std::map<pid_t, double> cpuKeturunan() {
  std::map<pid_t, pid_t> induk;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
      if (p > 0) induk[p] = indukDari(p);
    }
    closedir(d);
  }
  std::map<pid_t, double> hasil;
  for (const auto& [p, ortu] : induk) {
    for (pid_t q = ortu; q > 1;) {
      if (q == getpid()) {
        hasil[p] = cpuStatDetik("/proc/" + std::to_string(p) + "/stat");
        break;
      }
      const auto it = induk.find(q);
      q = it == induk.end() ? -1 : it->second;
    }
  }
  return hasil;
}

// CPU seconds of a process's threads, summed by thread name.
std::map<std::string, double> cpuBenang(pid_t pid) {
  std::map<std::string, double> hasil;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string nama;
      const double c = cpuStatDetik(folder + "/" + e->d_name + "/stat", &nama);
      hasil[nama + "/" + e->d_name] += c;  // threads by name and id: most are unnamed
    }
    closedir(d);
  }
  return hasil;
}

// A pending change of the workload's marker: when it was made and its colour.
struct Ubah {
  std::int64_t ns;
  std::uint32_t rgb;
};

// Follows the workload's marker: the workload reports each change, the viewer's task looks at
// the canvas after each frame. A canvas showing a change's colour gives one latency sample for
// it and for every older change still pending (the newer picture holds them).
class Penanda {
 public:
  void catat(Ubah u) {
    std::lock_guard l(mu_);
    tertunda_.push_back(u);
  }
  void periksa(Kanvas& k) {
    std::uint32_t rgb;
    {
      std::lock_guard lk(k.mu);
      if (k.lebar <= kPusatPenanda || k.tinggi <= kPusatPenanda) return;
      const std::uint8_t* p =
          k.piksel.data() + (static_cast<std::size_t>(kPusatPenanda) * k.lebar + kPusatPenanda) * 4;
      rgb = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    const std::int64_t kini =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Jam::now().time_since_epoch()).count();
    std::lock_guard l(mu_);
    // The newest pending change of this colour (within what a lossy picture may shift).
    auto dekat = [rgb](std::uint32_t w) {
      for (int s = 0; s < 24; s += 8) {
        if (std::abs(static_cast<int>((rgb >> s) & 0xff) - static_cast<int>((w >> s) & 0xff)) >
            20) {
          return false;
        }
      }
      return true;
    };
    for (std::size_t i = tertunda_.size(); i-- > 0;) {
      if (!dekat(tertunda_[i].rgb)) continue;
      for (std::size_t j = 0; j <= i; ++j) {
        sampel_.push_back(static_cast<double>(kini - tertunda_[j].ns) / 1e6);
      }
      tertunda_.erase(tertunda_.begin(), tertunda_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
    while (!tertunda_.empty() && kini - tertunda_.front().ns > 3'000'000'000) {
      tertunda_.pop_front();
      ++hilang_;
    }
  }
  // Samples in ms and the changes given up since the last call; both are cleared.
  std::vector<double> ambil(int& hilang) {
    std::lock_guard l(mu_);
    hilang = std::exchange(hilang_, 0);
    return std::exchange(sampel_, {});
  }

 private:
  std::mutex mu_;
  std::deque<Ubah> tertunda_;
  std::vector<double> sampel_;
  int hilang_ = 0;
};

// A child program with its stdin and stdout on pipes and the environment changed by `env`
// (NAME=value sets, -NAME removes). Its "ubah" lines go to a Penanda, the others to a queue.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          Penanda* penanda = nullptr)
      : penanda_(penanda) {
    std::map<std::string, std::string> semua;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      const auto sama = s.find('=');
      if (sama != std::string::npos) semua[s.substr(0, sama)] = s.substr(sama + 1);
    }
    for (const auto& e : env) {
      if (!e.empty() && e[0] == '-') {
        semua.erase(e.substr(1));
      } else if (const auto sama = e.find('='); sama != std::string::npos) {
        semua[e.substr(0, sama)] = e.substr(sama + 1);
      }
    }
    std::vector<std::string> teksEnv;
    for (const auto& [k, v] : semua) teksEnv.push_back(k + "=" + v);
    // Built before the fork: the child may only make async-signal-safe calls until exec.
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : teksEnv) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    int masuk[2], keluar[2];
    if (pipe2(masuk, O_CLOEXEC) != 0) return;
    if (pipe2(keluar, O_CLOEXEC) != 0) {
      close(masuk[0]);
      close(masuk[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(masuk[0], 0);
      dup2(keluar[1], 1);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(masuk[0]);
    close(keluar[1]);
    tulis_ = masuk[1];
    baca_ = keluar[0];
    benang_ = std::jthread([this] { jalan(); });
  }
  ~Program() {
    if (tulis_ >= 0) close(tulis_);
    if (pid_ > 0) {
      for (int i = 0; i < 30 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(100ms);
        if (i == 10) kill(pid_, SIGTERM);
        if (i == 29) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
        }
      }
    }
    benang_ = {};
    if (baca_ >= 0) close(baca_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void kirim(const std::string& baris) {
    const std::string s = baris + "\n";
    // A child gone is seen by the wait for its answer.
    if (write(tulis_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) return;
  }
  // The next line starting with `awalan` (earlier other lines are dropped); none after `batas`.
  std::optional<std::string> tunggu(const std::string& awalan, std::chrono::milliseconds batas) {
    std::unique_lock l(mu_);
    const auto akhir = Jam::now() + batas;
    while (true) {
      while (!baris_.empty()) {
        std::string b = std::move(baris_.front());
        baris_.pop_front();
        if (b.rfind(awalan, 0) == 0) return b;
      }
      if (selesai_ || cv_.wait_until(l, akhir) == std::cv_status::timeout) return std::nullopt;
    }
  }
  double cpuDetik() const { return cpuStatDetik("/proc/" + std::to_string(pid_) + "/stat"); }
  pid_t pid() const { return pid_; }

 private:
  void jalan() {
    std::string sisa;
    char buf[4096];
    while (true) {
      const ssize_t n = read(baca_, buf, sizeof buf);
      if (n <= 0) break;
      sisa.append(buf, static_cast<std::size_t>(n));
      for (auto nl = sisa.find('\n'); nl != std::string::npos; nl = sisa.find('\n')) {
        std::string b = sisa.substr(0, nl);
        sisa.erase(0, nl + 1);
        long long ns = 0;
        unsigned rgb = 0;
        if (penanda_ && std::sscanf(b.c_str(), "ubah %lld %x", &ns, &rgb) == 2) {
          penanda_->catat({ns, rgb});
          continue;
        }
        std::lock_guard l(mu_);
        baris_.push_back(std::move(b));
        cv_.notify_all();
      }
    }
    std::lock_guard l(mu_);
    selesai_ = true;
    cv_.notify_all();
  }

  Penanda* penanda_;
  pid_t pid_ = -1;
  int tulis_ = -1, baca_ = -1;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> baris_;
  bool selesai_ = false;
  std::jthread benang_;
};

// Child mode: the host agent on the backend `jenis` ("wayland" or "x11" with display
// `tampilan`), greeting the relay at `relay`; prints the computer code once registered, then
// answers each "hitung" line on stdin with "hitung PICTURES" (the pictures PipeWire brought; 0 on
// X11) until stdin closes.
int jalankanAnakTuan(int argc, char** argv) {
  const std::string jenis = argv[2], tampilan = argv[3];
  ::setenv("REMOTE_KAVRA_RELAY", argv[4], 1);
  ::setenv("REMOTE_KAVRA_DATA", argv[5], 1);
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  aturModeUji(true);
  QCoreApplication app(argc, argv);  // the portal client needs one; no loop runs
  auto p = jenis == "x11" ? bukaPlatformX11(tampilan.c_str()) : bukaPlatformWayland();
  if (!p) {
    std::fprintf(stderr, "%s\n", p.error().teks.c_str());
    return 1;
  }
  const auto wayland = std::dynamic_pointer_cast<PlatformWayland>(*p);
  pasangPlatform(*p);
  AgenTuan tuan;
  tuan.mulai();
  if (!tungguSampai([&] { return tuan.cuplikan().status == "siap"; }, std::chrono::minutes(2))) {
    return 1;
  }
  std::printf("%s\n", tuan.cuplikan().kode.c_str());
  std::fflush(stdout);
  std::string sisa;
  char buf[256];
  while (true) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) break;
    sisa.append(buf, static_cast<std::size_t>(n));
    for (auto nl = sisa.find('\n'); nl != std::string::npos; nl = sisa.find('\n')) {
      sisa.erase(0, nl + 1);
      const unsigned long long gambar = wayland ? wayland->jumlahGambar() : 0;
      std::printf("hitung %llu\n", gambar);
      std::fflush(stdout);
    }
  }
  _exit(0);
}

struct Hasil {
  std::string fase;
  double detik = 0, cpu = 0, cpuDesktop = 0, psnrAkhir = -1, median = 0, p95 = 0;
  double cpuPipeWire = 0;  // the host's PipeWire thread
  std::int64_t bita = 0, bingkai = 0, gambarPw = 0;
  int sampel = 0, hilang = 0;
  std::vector<std::pair<std::string, double>> benang;  // the host's busiest threads
};

double persentil(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int utama(int argc, char** argv) {
  if (argc >= 6 && std::string(argv[1]) == "--tuan") return jalankanAnakTuan(argc, argv);
  signal(SIGPIPE, SIG_IGN);  // a child gone is seen by the wait for its answer
  std::string faseDipilih = "ketik,gulir,seret,video,diam";
  bool x11 = false, sandi = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fase" && i + 1 < argc) faseDipilih = argv[++i];
    if (a == "--x11") x11 = true;
    if (a == "--tanpa-sandi") sandi = false;
  }
  const std::string jenis = x11 ? "x11" : "wayland";

  // The desktop, and the environment its programs get.
  std::unique_ptr<XvfbUji> xvfb;
  std::unique_ptr<WaylandUji> wayland;
  std::vector<std::string> envDesktop;
  std::string tampilan = "-";
  if (x11) {
    xvfb = std::make_unique<XvfbUji>("1920x1080x24");
    if (xvfb->nama().empty()) {
      std::fprintf(stderr, "Xvfb could not be started\n");
      return 1;
    }
    tampilan = xvfb->nama();
    envDesktop = {"DISPLAY=" + tampilan, "-WAYLAND_DISPLAY", "XDG_SESSION_TYPE=x11",
                  "QT_QPA_PLATFORM=xcb"};
  } else {
    wayland = std::make_unique<WaylandUji>(std::vector<std::string>{"1920x1080"});
    if (!wayland->siap()) {
      std::fprintf(stderr, "the Wayland desktop did not start: %s\n", wayland->sebab().c_str());
      return 1;
    }
    envDesktop = wayland->env();
  }
  envDesktop.push_back("QT_ENABLE_HIGHDPI_SCALING=0");

  RelayLokalUji relay;
  if (!relay.mulai(
          {.awalan = "kavra-beban", .ping = 5s, .izinOtomatis = false, .bukaLog = false})) {
    std::fprintf(stderr, "relay could not be started\n");
    return 1;
  }
  const auto folder = relay.folder();
  std::filesystem::create_directories(folder / "tuan");

  Penanda penanda;
  Program beban({KAVRA_BEBAN_QT}, envDesktop, &penanda);
  const auto siap = beban.tunggu("siap", 20s);
  if (!siap) {
    std::fprintf(stderr, "the workload window did not show\n");
    return 1;
  }
  std::fprintf(stderr, "workload: %s\n", siap->c_str());

  // /proc/self/exe is resolved in the child, which is this same program.
  Program tuan(
      {"/proc/self/exe", "--tuan", jenis, tampilan, relay.alamat(), (folder / "tuan").string()},
      envDesktop);
  const auto kode = tuan.tunggu("", 60s);
  if (!kode || kode->empty()) {
    std::fprintf(stderr, "the host agent did not register\n");
    return 1;
  }
  auto ptr = sambungBeban(
      *kode, [&penanda](Kanvas& k) { penanda.periksa(k); }, true, sandi);
  if (!ptr) return 1;
  PenontonBeban& penonton = *ptr;
  std::this_thread::sleep_for(4s);

  auto hitung = [&](std::int64_t& gambar) {
    tuan.kirim("hitung");
    long long g = 0;
    const auto b = tuan.tunggu("hitung", 5s);
    if (b && std::sscanf(b->c_str(), "hitung %lld", &g) == 1) gambar = g;
  };
  auto cpuDesktop = [&] {
    double jumlah = 0;
    for (const auto& [pid, c] : cpuKeturunan()) {
      if (pid != tuan.pid() && pid != beban.pid()) jumlah += c;
    }
    return jumlah;
  };

  std::vector<Hasil> hasil;
  std::stringstream urutan(faseDipilih);
  for (std::string nama; std::getline(urutan, nama, ',');) {
    int buang = 0;
    (void)penanda.ambil(buang);
    Hasil h;
    h.fase = nama;
    std::int64_t g0 = 0;
    hitung(g0);
    const auto benang0 = cpuBenang(tuan.pid());
    const double cpu0 = tuan.cpuDetik(), desk0 = cpuDesktop();
    const auto b0 = penonton.bita.load(), f0 = penonton.bingkai.load();
    const auto t0 = Jam::now();
    beban.kirim(nama);
    if (!beban.tunggu("selesai " + nama, 60s)) {
      std::fprintf(stderr, "phase %s did not end\n", nama.c_str());
      return 1;
    }
    h.detik = std::chrono::duration<double>(Jam::now() - t0).count();
    std::this_thread::sleep_for(3s);
    h.cpu = tuan.cpuDetik() - cpu0;
    h.cpuDesktop = cpuDesktop() - desk0;
    h.bita = penonton.bita.load() - b0;
    h.bingkai = penonton.bingkai.load() - f0;
    std::int64_t g1 = 0;
    hitung(g1);
    h.gambarPw = g1 - g0;
    for (const auto& [n, c] : cpuBenang(tuan.pid())) {
      const auto it = benang0.find(n);
      const double d = c - (it == benang0.end() ? 0 : it->second);
      if (n.rfind("kavra-pipewire/", 0) == 0) h.cpuPipeWire += d;
      if (d >= 0.01) h.benang.emplace_back(n, d);
    }
    std::sort(h.benang.begin(), h.benang.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto sampel = penanda.ambil(h.hilang);
    h.sampel = static_cast<int>(sampel.size());
    h.median = persentil(sampel, 0.5);
    h.p95 = persentil(sampel, 0.95);

    const auto berkas = folder / "akhir.bgra";
    beban.kirim("gambar " + berkas.string());
    const auto jawab = beban.tunggu("gambar", 10s);
    int gw = 0, gh = 0;
    if (jawab && std::sscanf(jawab->c_str(), "gambar %d %d", &gw, &gh) == 2 && gw == kLebar &&
        gh == kTinggi) {
      std::ifstream f(berkas, std::ios::binary);
      std::vector<std::uint8_t> layar((std::istreambuf_iterator<char>(f)),
                                      std::istreambuf_iterator<char>());
      std::lock_guard l(penonton.kanvas.mu);
      h.psnrAkhir = psnr(penonton.kanvas.piksel, layar);
    }
    hasil.push_back(h);
    std::fprintf(stderr, "%s done\n", nama.c_str());
  }
  beban.kirim("keluar");

  std::printf(
      "| phase | backend | seconds | bytes to viewer | host CPU s | desktop CPU s | frames | fps | "
      "latency median ms | latency p95 ms | samples (lost) | final PSNR dB | PipeWire pictures | "
      "PipeWire thread CPU s |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& h : hasil) {
    std::printf(
        "| %s | %s | %.1f | %lld | %.2f | %.2f | %lld | %.1f | %.1f | %.1f | %d (%d) | %s | %s | "
        "%s |\n",
        h.fase.c_str(), jenis.c_str(), h.detik, static_cast<long long>(h.bita), h.cpu, h.cpuDesktop,
        static_cast<long long>(h.bingkai),
        static_cast<double>(h.bingkai) / std::max(h.detik, 0.001), h.median, h.p95, h.sampel,
        h.hilang, h.psnrAkhir < 0 ? "-" : std::to_string(h.psnrAkhir).substr(0, 5).c_str(),
        x11 ? "-" : std::to_string(h.gambarPw).c_str(),
        x11 ? "-" : std::to_string(h.cpuPipeWire).substr(0, 4).c_str());
  }
  std::printf("\nhost threads' CPU s per phase (%s):\n", jenis.c_str());
  for (const auto& h : hasil) {
    std::printf("  %s:", h.fase.c_str());
    for (const auto& [n, c] : h.benang) std::printf(" %s %.2f;", n.c_str(), c);
    std::printf("\n");
  }
  return 0;
}

}  // namespace kavra::beban

int main(int argc, char** argv) { return kavra::beban::utama(argc, argv); }
