// The viewer window's drawing on X11: from JembatanQt::layarBingkai to the painted window (the
// paint done, the window's pixels sent and the X server past them), for a one-tile change and a
// whole 1920 x 1080 frame; median and 99th percentile, and the UI thread's CPU time per frame.
// Runs on its own Xvfb (1920 x 1080) unless --tampilan-ini is given (then on $DISPLAY).
//
// --demo=hidup|selesai|tunggu --tahan=S [--catat]: show one viewer window in that state for S
// seconds on $DISPLAY instead of measuring (for screenshots); --catat prints the window's calls
// (pointer, wheel, keys, actions) one a line, to check input capture by hand with xdotool.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bantu/xvfb_uji.h"
#include "gambar_bangku.h"
#include "ui/layar.h"
#include "ui/qt/jembatan_qt.h"
#include "ui/qt/jendela_layar.h"
#include "ui/qt/lukis.h"

namespace kavra {
namespace {

using bangku::kLebar;
using bangku::kTinggi;

double cpuJam(clockid_t jam) {
  timespec t{};
  clock_gettime(jam, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}
double cpuUtas() { return cpuJam(CLOCK_THREAD_CPUTIME_ID); }
// Also counts Qt's own threads (the raster engine scales large images on a thread pool).
double cpuProses() { return cpuJam(CLOCK_PROCESS_CPUTIME_ID); }

// Waits until the X server has handled everything sent so far (nothing on other platforms).
void sinkronX() {
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x) return;
  xcb_connection_t* c = x->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::shared_ptr<const GambarBaru> gambarPenuh(bangku::JenisGambar jenis, std::int64_t nomor) {
  auto g = std::make_shared<GambarBaru>();
  g->lebar = kLebar;
  g->tinggi = kTinggi;
  g->nomor = nomor;
  g->penuh = true;
  g->kotak = {{0, 0, kLebar, kTinggi}};
  g->piksel = bangku::buatGambar(jenis);
  return g;
}

std::shared_ptr<const GambarBaru> petak(int i) {
  auto g = std::make_shared<GambarBaru>();
  g->lebar = kLebar;
  g->tinggi = kTinggi;
  g->nomor = 2;  // renumbered when sent
  const int kolom = kLebar / 64, baris = kTinggi / 32;
  g->kotak = {{(i * 7 % kolom) * 64, (i * 3 % baris) * 32, 64, 32}};
  uji::Acak a(std::uint32_t(i) + 1);
  g->piksel.resize(64 * 32 * 4);
  for (auto& b : g->piksel) b = std::uint8_t(a());
  return g;
}

InfoLayar infoDemo(int status) {
  InfoLayar i;
  i.status = status;
  i.info =
      status == 1 ? "Kantor-Budi · Linux · 1920×1080 · 1.5 MB/s · 24 fps" : "Kantor-Budi · Linux";
  i.mutu = "otomatis";
  i.mutuLabel = "Otomatis (Normal)";
  i.nMon = 2;
  i.teksTengah = status == 2   ? "Vevize selesai: Sesi diakhiri oleh komputer itu"
                 : status == 0 ? "Menunggu izin dari komputer itu…"
                               : "";
  return i;
}

// One viewer window showing a desktop picture, shared by the benchmarks.
struct Meja {
  JembatanQt j{AksiLayar{}};
  KVLayar* v = nullptr;
  Meja() {
    v = j.jendela().buka(1, QString::fromUtf8("Kantor-Budi — Vevize Kavra"));
    v->aturInfo(infoDemo(1));
    v->aturGambar(*gambarPenuh(bangku::JenisGambar::Desktop, 1));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
};

Meja& meja() {
  static Meja m;
  return m;
}

struct Ukur {
  double dinding = 0;   // bridge call to the X server past the window's new pixels
  double lukis = 0;     // bridge call to the paint done and handed to the window system
  double cpu = 0;       // the UI thread's CPU time
  double cpuSemua = 0;  // the CPU time of all the program's threads
};

// One picture through the bridge until the window is painted.
Ukur satuBingkai(const GambarBaru& asal) {
  // Picture numbers grow as a session's do (the bridge skips updates older than a queued whole
  // picture); the copy is made before the clock starts.
  static std::int64_t nomor = 10;
  auto salinan = std::make_shared<GambarBaru>(asal);
  salinan->nomor = ++nomor;
  std::shared_ptr<const GambarBaru> g = std::move(salinan);
  Meja& m = meja();
  const long long sebelum = m.v->jumlahLukis();
  const double cpu0 = cpuUtas(), semua0 = cpuProses();
  const auto t0 = std::chrono::steady_clock::now();
  m.j.layarBingkai(1, std::move(g));
  QElapsedTimer batas;
  batas.start();
  while (m.v->jumlahLukis() == sebelum && batas.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const auto tLukis = std::chrono::steady_clock::now();
  sinkronX();
  const auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(t1 - t0).count(),
          std::chrono::duration<double>(tLukis - t0).count(), cpuUtas() - cpu0,
          cpuProses() - semua0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void lapor(benchmark::State& s, const std::vector<Ukur>& ukur) {
  if (ukur.empty()) return;
  std::vector<double> waktu, lukis;
  double cpu = 0, cpuSemua = 0;
  for (const auto& u : ukur) {
    waktu.push_back(u.dinding);
    lukis.push_back(u.lukis);
    cpu += u.cpu;
    cpuSemua += u.cpuSemua;
  }
  s.counters["cpu_proses_ms"] = cpuSemua / double(ukur.size()) * 1e3;
  s.counters["median_lukis_ms"] = median(lukis) * 1e3;
  std::sort(waktu.begin(), waktu.end());
  s.counters["median_ms"] = waktu[waktu.size() / 2] * 1e3;
  s.counters["p99_ms"] = waktu[std::min(waktu.size() - 1, waktu.size() * 99 / 100)] * 1e3;
  s.counters["cpu_ui_ms"] = cpu / double(ukur.size()) * 1e3;
  s.SetLabel(QGuiApplication::platformName().toStdString());
}

// The drawn size, and how many times the display-sized copy was rescaled whole during the run
// (a change of some rectangles rescales only those).
void laporSkala(benchmark::State& s, long long utuhAwal) {
  const KVLayar* v = meja().v;
  s.counters["tampil_lebar"] = v->kotakGbr().width();
  s.counters["tampil_tinggi"] = v->kotakGbr().height();
  s.counters["skala_utuh"] = double(v->jumlahSkalaPenuh() - utuhAwal);
}

void BM_SatuPetak(benchmark::State& s) {
  std::vector<std::shared_ptr<const GambarBaru>> daftar;
  for (int i = 0; i < 64; ++i) daftar.push_back(petak(i));
  std::vector<Ukur> ukur;
  std::size_t i = 0;
  const long long utuh = meja().v->jumlahSkalaPenuh();
  for (auto _ : s) {
    ukur.push_back(satuBingkai(*daftar[i++ % daftar.size()]));
    s.SetIterationTime(ukur.back().dinding);
  }
  lapor(s, ukur);
  laporSkala(s, utuh);
}
BENCHMARK(BM_SatuPetak)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_BingkaiPenuh(benchmark::State& s) {
  const std::shared_ptr<const GambarBaru> daftar[] = {gambarPenuh(bangku::JenisGambar::Teks, 2),
                                                      gambarPenuh(bangku::JenisGambar::Desktop, 3)};
  std::vector<Ukur> ukur;
  std::size_t i = 0;
  const long long utuh = meja().v->jumlahSkalaPenuh();
  for (auto _ : s) {
    ukur.push_back(satuBingkai(*daftar[i++ % 2]));
    s.SetIterationTime(ukur.back().dinding);
  }
  lapor(s, ukur);
  laporSkala(s, utuh);
}
BENCHMARK(BM_BingkaiPenuh)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Prints every call of the view on standard output, one line each.
AksiLayar aksiCetak() {
  auto cetak = [](const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
  };
  auto n = [](int x) { return std::to_string(x); };
  AksiLayar a;
  a.mouse = [=](int i, const KejadianMouse& k) {
    cetak("mouse " + n(i) + " " + n(int(k.jenis)) + " " + n(k.x) + " " + n(k.y) + " " +
          n(int(k.tombol)));
  };
  a.roda = [=](int i, int d) { cetak("roda " + n(i) + " " + n(d)); };
  a.tombol = [=](int i, const KejadianKunci& k) {
    cetak("tombol " + n(i) + " " + n(k.kode) + " " + n(int(k.lepas)));
  };
  a.tempel = [=](int i, const std::string& t) { cetak("tempel " + n(i) + " " + t); };
  a.tempelFile = [=](int i, const std::vector<std::filesystem::path>& t) {
    cetak("tempelFile " + n(i) + " " + std::to_string(t.size()));
  };
  a.aksi = [=](int i, const PerintahBilah& p) {
    cetak("aksi " + n(i) + " " + n(int(p.aksi)) + " " + std::string(p.mutu) + " " + n(p.monitor));
  };
  a.tutup = [=](int i) { cetak("tutup " + n(i)); };
  a.papanFile = [] { return std::optional<std::vector<std::filesystem::path>>(); };
  a.papanTeks = [] { return QString(); };
  return a;
}

// Shows one window in a state until `detik` seconds passed; `catat` prints the view's calls.
int demo(const std::string& keadaan, int detik, bool catat) {
  const int status = keadaan == "selesai" ? 2 : keadaan == "tunggu" ? 0 : 1;
  TabelJendelaLayar tabel(catat ? aksiCetak() : AksiLayar{});
  KVLayar* v = tabel.buka(1, QString::fromUtf8("Kantor-Budi — Vevize Kavra"));
  if (status != 0) v->aturGambar(*gambarPenuh(bangku::JenisGambar::Desktop, 1));
  v->aturInfo(infoDemo(status));
  v->aturMonitor(menuMonitor({{0, 1920, 1080, true}, {1, 1280, 1024, false}}, -2));
  // exit, not quit: quitting would first try to close the window, which a live one refuses.
  QTimer::singleShot(detik * 1000, qApp, [] { QCoreApplication::exit(0); });
  return QApplication::exec();
}

}  // namespace
}  // namespace kavra

int main(int argc, char** argv) {
  std::string keadaan;
  int detik = 0;
  bool tampilanIni = false, catat = false;
  std::vector<char*> sisa;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--demo=", 0) == 0) {
      keadaan = a.substr(7);
    } else if (a.rfind("--tahan=", 0) == 0) {
      detik = std::atoi(a.c_str() + 8);
    } else if (a == "--catat") {
      catat = true;
    } else if (a == "--tampilan-ini") {
      tampilanIni = true;
    } else {
      sisa.push_back(argv[i]);
    }
  }
  std::unique_ptr<kavra::XvfbUji> xvfb;
  if (keadaan.empty() && !tampilanIni) {
    xvfb = std::make_unique<kavra::XvfbUji>("1920x1080x24");
    if (xvfb->nama().empty()) {
      std::fprintf(stderr, "Xvfb did not start\n");
      return 1;
    }
    setenv("DISPLAY", xvfb->nama().c_str(), 1);
  }
  int qArgc = 1;
  QApplication app(qArgc, argv);
  kavra::muatFontKV();
  QApplication::setFont(kavra::fontKV(13));
  if (!keadaan.empty()) return kavra::demo(keadaan, detik > 0 ? detik : 30, catat);
  int bArgc = int(sisa.size());
  bool adaFormat = false;
  for (char* a : sisa) adaFormat |= std::strncmp(a, "--benchmark_format", 18) == 0;
  static char json[] = "--benchmark_format=json";
  if (!adaFormat) {
    sisa.push_back(json);
    ++bArgc;
  }
  sisa.push_back(nullptr);
  benchmark::Initialize(&bArgc, sisa.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
