// The desktop workload benchmark: a private 1920 x 1080 Xvfb, the relay on loopback, the host
// agent on the X11 backend in a child process and a viewer canvas in this one. Real X clients
// make the work (typing into xterm, a terminal scrolling, a window dragged, a video-like
// animation, an idle screen); each phase prints the bytes to the viewer, the host's CPU
// seconds, frames, the latency from an X change to the viewer's canvas and the PSNR of the
// canvas against the screen after 3 s still (also over the video window, the photo window and
// the rest, with the bytes of that still time). The session is encrypted end to end: bytes are the
// frame payloads as they travel, tags included, and "e2e B/frame" is what sealing adds.
//
//   bench_beban_x11 [--fase ketik,gulir,seret,pindah,video,diam] [--tanpa-tambahan]
//                   [--tanpa-sandi] [--tanpa-video] [--video WxH]
//
// --tanpa-tambahan: the viewer does not answer the host's offer of copy and compact palette
// boxes, as a viewer that does not know them.
// --tanpa-sandi: the viewer offers no handshake, as one that does not know it; the host runs the
// plain session after waiting for the offer.
// --tanpa-video: the viewer refuses video boxes (it still agrees to the other extra codes).
// --video WxH: the size of the video window (default 480x270); the video phase also prints the
// PSNR of the frames the viewer showed and the keyframes it received.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <thread>

#include <nlohmann/json.hpp>

#include "bantu/psnr_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "beban_ukur.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "kodek/bingkai.h"
#include "platform/kejadian_tuan.h"
#include "platform/platform.h"
#include "platform/x11/platform_x11.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"
#include "tuan/agen_tuan.h"

namespace kavra::beban {
namespace {

using namespace std::chrono_literals;
constexpr int kLebar = 1920, kTinggi = 1080;

// Child mode: the host agent on `tampilan`, greeting the relay at `relay`; prints the computer
// code once registered and runs until killed.
int jalankanAnakTuan(const char* tampilan, const char* relay, const char* folder) {
  ::setenv("REMOTE_KAVRA_DATA", folder, 1);
  ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  ::setenv("REMOTE_KAVRA_RELAY", relay, 1);
  aturModeUji(true);
  // The parent reads from the log how the session runs.
  if (!logBuka((std::filesystem::path(folder) / "remote-kavra.log").string())) return 1;
  auto p = bukaPlatformX11(tampilan);
  if (!p) {
    std::fprintf(stderr, "%s\n", p.error().teks.c_str());
    return 1;
  }
  pasangPlatform(*p);
  AgenTuan tuan;
  tuan.mulai();
  if (!tungguSampai([&] { return tuan.cuplikan().status == "siap"; }, std::chrono::minutes(2))) {
    return 1;
  }
  std::printf("%s\n", tuan.cuplikan().kode.c_str());
  std::fflush(stdout);
  // Ends with the parent: its pipe closes or it kills us.
  while (getppid() != 1) std::this_thread::sleep_for(200ms);
  _exit(0);
}

// The desktop the phases draw on: its own connection, a dragged window and a video window.
class Meja {
 public:
  Meja(const std::string& tampilan, int w, int h) : videoW(w), videoH(h) {
    c = xcb_connect(tampilan.c_str(), nullptr);
    s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, s->root, 0, nullptr);
    const std::uint32_t latar = 0x3a6ea5;
    xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXEL, &latar);
    xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
    seret = jendela(900, 120, 640, 400);
    videoX = videoW + 700 <= 1920 && videoH + 620 <= 1080 ? 700 : 0;
    videoY = videoX == 700 ? 620 : 0;
    video = jendela(videoX, videoY, videoW, videoH);
    foto = jendela(1300, 650, 400, 300);
    // A large video window lies over the others: every frame of it must reach the screen.
    const std::uint32_t atas[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, video, XCB_CONFIG_WINDOW_STACK_MODE, atas);
    lukisDokumen();
    lukisFoto();
    lukisVideo(0);
  }
  ~Meja() { xcb_disconnect(c); }

  xcb_window_t jendela(int x, int y, int w, int h) {
    const xcb_window_t j = xcb_generate_id(c);
    const std::uint32_t nilai[] = {0xffffff, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, j, s->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, nilai);
    xcb_map_window(c, j);
    return j;
  }
  void taruh(xcb_window_t j, int x, int y, int w, int h, const std::vector<std::uint32_t>& p) {
    for (int baris = 0; baris < h; baris += 64) {
      const int n = std::min(64, h - baris);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, j, gc, static_cast<std::uint16_t>(w),
                    static_cast<std::uint16_t>(n), static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y + baris), 0, 24,
                    static_cast<std::uint32_t>(static_cast<std::size_t>(w) * n * 4),
                    reinterpret_cast<const std::uint8_t*>(p.data() + baris * w));
    }
  }
  // A document window: title bar, text-like strokes in a few colours.
  void lukisDokumen() {
    std::vector<std::uint32_t> p(640u * 400, 0xfbfbfb);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        std::uint32_t& v = p[static_cast<std::size_t>(y) * 640 + x];
        if (y < 28) v = 0x2d2d30;
        const int baris = (y - 40) / 18, dlm = (y - 40) % 18;
        if (y >= 40 && dlm > 3 && dlm < 14 && x > 16 && x < 600 - (baris * 37) % 200) {
          const int h = (x / 7 + baris * 13) % 11;
          if ((x % 7) < 5 && ((dlm + h) % 5) < 3 && h != 0) v = h == 3 ? 0x1060c0 : 0x202020;
        }
      }
    }
    taruh(seret, 0, 0, 640, 400, p);
  }
  void lukisFoto() {
    std::vector<std::uint32_t> p(400u * 300);
    std::uint32_t a = 12345;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 400; ++x) {
        a = a * 1103515245 + 12345;
        const int n = static_cast<int>((a >> 16) % 9);
        const int r = std::clamp(static_cast<int>(120 + 100 * std::sin(x / 37.0)) + n, 0, 255);
        const int g = std::clamp(static_cast<int>(110 + 90 * std::cos(y / 23.0)) + n, 0, 255);
        const int b = std::clamp((x + y) / 3 + n, 0, 255);
        p[static_cast<std::size_t>(y) * 400 + x] = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
      }
    }
    taruh(foto, 0, 0, 400, 300, p);
  }
  // One picture of the animation: moving shaded shapes over a slowly panning gradient.
  void lukisVideo(int t) {
    taruh(video, 0, 0, videoW, videoH, gambarVideo(t));
    xcb_flush(c);
  }
  // Picture t of the animation as 0x00RRGGBB words (B G R x bytes), row by row.
  std::vector<std::uint32_t> gambarVideo(int t) const {
    const int W = videoW, H = videoH;
    std::vector<std::uint32_t> p(static_cast<std::size_t>(W) * H);
    const double cx = W / 2 + 150 * std::sin(t / 20.0), cy = H / 2 + 80 * std::cos(t / 15.0);
    // The shading by x + y, once per value: large windows are drawn at the animation's pace.
    std::vector<int> biru(static_cast<std::size_t>(W + H));
    for (int i = 0; i < W + H; ++i) {
      biru[static_cast<std::size_t>(i)] = 128 + static_cast<int>(60 * std::sin((i + t * 4) / 30.0));
    }
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int r = (x + 3 * t) % 256, g = (y * 2 + t) % 256, b = biru[static_cast<std::size_t>(x + y)];
        const double d = std::abs(x - cx) < 60 && std::abs(y - cy) < 60
                             ? std::hypot(x - cx, y - cy)
                             : 60;  // outside the disc without the square root
        if (d < 60) {
          r = 255 - static_cast<int>(d * 2);
          g = 200 - static_cast<int>(d);
          b = 40;
        }
        p[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint32_t>(
            std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
      }
    }
    return p;
  }
  void pindah(xcb_window_t j, int x, int y) {
    const std::uint32_t v[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c, j, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
    xcb_flush(c);
  }
  void sinkron() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

  xcb_connection_t* c;
  xcb_screen_t* s;
  xcb_gcontext_t gc;
  xcb_window_t seret, video, foto;
  int videoW, videoH, videoX = 0, videoY = 0;
};

// Where window j lies on the screen, cut to the screen.
Kotak4 letakJendela(Meja& meja, xcb_window_t j) {
  Kotak4 r;
  auto* g = xcb_get_geometry_reply(meja.c, xcb_get_geometry(meja.c, j), nullptr);
  if (!g) return r;
  r = {std::clamp<int>(g->x, 0, kLebar), std::clamp<int>(g->y, 0, kTinggi), g->width, g->height};
  std::free(g);
  r.w = std::min(r.w, kLebar - r.x);
  r.h = std::min(r.h, kTinggi - r.y);
  return r;
}

struct Hasil {
  std::string fase;
  double detik = 0, cpu = 0, psnrAkhir = 0, median = 0, p99 = 0;
  // Final PSNR over the video window, the photo window and everything else.
  double psnrVideo = 0, psnrFoto = 0, psnrLain = 0;
  std::int64_t bita = 0, bitaIsi = 0, bingkai = 0;
  std::int64_t bitaDiam = 0;  // of `bita`, sent in the still time after the work
  int sampel = 0, hilang = 0;
};

double persentil(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

void tidur(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// The host log's line with `teks`; empty when there is none.
std::string barisLog(const std::filesystem::path& log, const std::string& teks) {
  std::ifstream f(log);
  std::string baris;
  while (std::getline(f, baris)) {
    if (baris.find(teks) != std::string::npos) return baris;
  }
  return {};
}

// Whether the session runs the way asked, by the viewer and by the host's log; prints it.
bool periksaSesi(const PenontonBeban& v, bool sandi, const std::filesystem::path& log) {
  if (v.sandi == PenontonBeban::Gagal) {
    std::fprintf(stderr, "viewer: %s\n", v.galat.c_str());
    return false;
  }
  const std::string terenkripsi = barisLog(log, "terenkripsi ujung ke ujung, kode pemeriksa");
  const std::string polos = barisLog(log, "tidak menawarkan enkripsi ujung ke ujung");
  if (sandi) {
    if (v.sandi != PenontonBeban::Terenkripsi || terenkripsi.empty() ||
        !terenkripsi.ends_with(v.kodePeriksa)) {
      std::fprintf(stderr, "the session is not encrypted end to end as asked\n");
      return false;
    }
    std::printf("session encrypted end to end, check string %s on both sides\n",
                v.kodePeriksa.c_str());
  } else {
    if (!terenkripsi.empty() || polos.empty()) {
      std::fprintf(stderr, "the session is not plain as asked\n");
      return false;
    }
    std::printf("session plain (no end-to-end encryption)\n");
  }
  std::fprintf(stderr, "host log: %s\n", sandi ? terenkripsi.c_str() : polos.c_str());
  return true;
}

// What the command line asks for.
struct Pilihan {
  std::string fase = "ketik,gulir,seret,pindah,video,diam";
  bool tambahan = true, sandi = true, video = true;
  int videoW = 480, videoH = 270;
};

Pilihan bacaPilihan(int argc, char** argv) {
  Pilihan p;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fase" && i + 1 < argc) p.fase = argv[++i];
    if (a == "--tanpa-tambahan") p.tambahan = false;
    if (a == "--tanpa-sandi") p.sandi = false;
    if (a == "--tanpa-video") p.video = false;
    if (a == "--video" && i + 1 < argc &&
        std::sscanf(argv[++i], "%dx%d", &p.videoW, &p.videoH) != 2) {
      p.videoW = 480;
      p.videoH = 270;
    }
  }
  return p;
}

// Measures the phases the command line chose; each phase's figures cover its work and the 3 s
// still after it.
class Pengukur {
 public:
  Pengukur(std::string faseDipilih, Meja& meja, Penjejak& jejak, Anak& tuan,
           PenontonBeban& penonton)
      : faseDipilih_(std::move(faseDipilih)),
        meja_(meja),
        jejak_(jejak),
        tuan_(tuan),
        penonton_(penonton) {}

  void ukur(const std::string& nama, double psnrMin, const std::function<void()>& kerja) {
    if (faseDipilih_.find(nama) == std::string::npos) return;
    int buang = 0;
    jejak_.aturToleransi(psnrMin);
    (void)jejak_.ambilSampel(buang);
    Hasil h;
    h.fase = nama;
    const double cpu0 = tuan_.cpuDetik();
    const auto b0 = penonton_.bita.load(), i0 = penonton_.bitaIsi.load(),
               f0 = penonton_.bingkai.load();
    const auto t0 = Jam::now();
    kerja();
    h.detik = std::chrono::duration<double>(Jam::now() - t0).count();
    const auto bKerja = penonton_.bita.load();
    tidur(3s);
    h.cpu = tuan_.cpuDetik() - cpu0;
    h.bita = penonton_.bita.load() - b0;
    h.bitaDiam = penonton_.bita.load() - bKerja;
    h.bitaIsi = penonton_.bitaIsi.load() - i0;
    h.bingkai = penonton_.bingkai.load() - f0;
    const auto sampel = jejak_.ambilSampel(h.hilang);
    h.sampel = static_cast<int>(sampel.size());
    h.median = persentil(sampel, 0.5);
    h.p99 = persentil(sampel, 0.99);
    const auto layar = ambilLayar(meja_.c, meja_.s->root, 0, 0, kLebar, kTinggi);
    {
      std::lock_guard l(penonton_.kanvas.mu);
      h.psnrAkhir = psnr(penonton_.kanvas.piksel, layar);
      std::vector<std::uint8_t> lain = penonton_.kanvas.piksel;
      const auto psnrJendela = [&](xcb_window_t j) {
        const Kotak4 r = letakJendela(meja_, j);
        if (lain.size() != layar.size()) return 0.0;
        const double d = uji::psnrKotak({penonton_.kanvas.piksel, kLebar, r.x, r.y},
                                        {layar, kLebar, r.x, r.y}, r.w, r.h);
        for (int y = r.y; y < r.y + r.h; ++y) {  // left out of the rest
          const std::size_t i = (static_cast<std::size_t>(y) * kLebar + r.x) * 4;
          std::copy_n(layar.begin() + static_cast<std::ptrdiff_t>(i), r.w * 4,
                      lain.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return d;
      };
      h.psnrVideo = psnrJendela(meja_.video);
      h.psnrFoto = psnrJendela(meja_.foto);
      h.psnrLain = psnr(lain, layar);
    }
    hasil_.push_back(h);
    std::fprintf(stderr, "%s done\n", nama.c_str());
  }

  const std::vector<Hasil>& hasil() const { return hasil_; }

 private:
  std::string faseDipilih_;
  Meja& meja_;
  Penjejak& jejak_;
  Anak& tuan_;
  PenontonBeban& penonton_;
  std::vector<Hasil> hasil_;
};

// Typing a sentence into xterm.
void faseKetik(Pengukur& u) {
  const std::string teks =
      "the quick brown fox jumps over the lazy dog while seven sleepy otters count "
      "pebbles by the river and a tall heron waits for the evening tide to turn again, very "
      "slowly.";
  jalankan("xdotool mousemove 300 200");
  u.ukur("ketik", 0, [&] { jalankan("xdotool type --delay 76 '" + teks + "'"); });
  jalankan("xdotool key ctrl+u");
  tidur(1s);
}

// A terminal scrolling 400 lines written by a script in `folder`.
void faseGulir(Pengukur& u, const std::filesystem::path& folder) {
  {
    std::FILE* f = std::fopen((folder / "gulir.pl").c_str(), "w");
    std::fputs(
        "$|=1; for $i (1..400) { printf(\"%05d lorem ipsum dolor sit amet, consectetur "
        "adipiscing elit %x\\n\", $i, $i*7919); select(undef,undef,undef,0.0225) }\n",
        f);
    std::fclose(f);
  }
  jalankan("xdotool type --delay 5 'clear; perl " + (folder / "gulir.pl").string() + "'");
  tidur(1s);
  u.ukur("gulir", 0, [&] {
    jalankan("xdotool key Return");
    tidur(9200ms);
  });
}

// A window dragged to the right and back at 60 moves a second.
void faseSeret(Pengukur& u, Meja& meja) {
  u.ukur("seret", 0, [&] {
    for (int i = 0; i < 312; ++i) {
      const int langkah = i < 156 ? i : 312 - i;
      meja.pindah(meja.seret, 900 + langkah * 2, 120 + (langkah % 40));
      tidur(16ms);
    }
  });
}

// Single moves with the screen still in between: how soon one moved window shows.
void fasePindah(Pengukur& u, Meja& meja) {
  u.ukur("pindah", 0, [&] {
    for (int i = 0; i < 12; ++i) {
      meja.pindah(meja.seret, i % 2 ? 900 : 960, 120);
      tidur(300ms);
    }
  });
}

// PSNR of the video window on the canvas against the animation picture it shows: the best match
// among the last few pictures painted, since the canvas lags the screen.
double psnrTampil(Kanvas& k, const Meja& m, const std::vector<std::vector<std::uint32_t>>& akhir) {
  std::vector<std::uint8_t> potong(static_cast<std::size_t>(m.videoW) * m.videoH * 4);
  {
    std::lock_guard l(k.mu);
    if (k.lebar < m.videoX + m.videoW || k.tinggi < m.videoY + m.videoH) return 0;
    for (int y = 0; y < m.videoH; ++y) {
      std::memcpy(&potong[static_cast<std::size_t>(y) * m.videoW * 4],
                  &k.piksel[(static_cast<std::size_t>(m.videoY + y) * k.lebar + m.videoX) * 4],
                  static_cast<std::size_t>(m.videoW) * 4);
    }
  }
  double terbaik = 0;
  for (const auto& g : akhir) {
    const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(g.data()),
                                          g.size() * 4);
    terbaik = std::max(terbaik, uji::psnr(potong, b));
  }
  return terbaik;
}

// The animation at 25 pictures a second. Every 10th picture from the 3rd second on, the canvas is
// compared with what it shows.
void faseVideo(Pengukur& u, Meja& meja, PenontonBeban& penonton) {
  std::vector<double> psnr;
  const auto kunci0 = penonton.kunciVideo.load(), bitaKunci0 = penonton.bitaKunci.load();
  const auto kotak0 = penonton.kotakVideo.load();
  u.ukur("video", 28, [&] {
    std::vector<std::vector<std::uint32_t>> akhir;
    const auto awal = Jam::now();
    for (int t = 1; Jam::now() - awal < 9500ms; ++t) {
      if (t >= 75 && t % 10 == 0) psnr.push_back(psnrTampil(penonton.kanvas, meja, akhir));
      akhir.push_back(meja.gambarVideo(t));
      if (akhir.size() > 6) akhir.erase(akhir.begin());
      meja.taruh(meja.video, 0, 0, meja.videoW, meja.videoH, akhir.back());
      xcb_flush(meja.c);
      std::this_thread::sleep_until(awal + t * 40ms);
    }
  });
  if (psnr.empty()) return;
  const auto kunci = penonton.kunciVideo.load() - kunci0;
  std::printf(
      "video %dx%d: shown-frame PSNR mean %.1f dB, min %.1f dB (%zu samples); video boxes %lld, "
      "keyframes %lld, keyframe bytes mean %lld\n",
      meja.videoW, meja.videoH, std::accumulate(psnr.begin(), psnr.end(), 0.0) / psnr.size(),
      *std::min_element(psnr.begin(), psnr.end()), psnr.size(),
      static_cast<long long>(penonton.kotakVideo.load() - kotak0), static_cast<long long>(kunci),
      static_cast<long long>(kunci ? (penonton.bitaKunci.load() - bitaKunci0) / kunci : 0));
}

void faseDiam(Pengukur& u) {
  u.ukur("diam", 0, [] { tidur(5s); });
}

void cetakTabelUtama(const std::vector<Hasil>& hasil) {
  std::printf(
      "| phase | seconds | bytes to viewer | e2e B/frame | host CPU s | frames | "
      "latency median ms | latency p99 ms | samples (lost) | final PSNR dB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& h : hasil) {
    const double tambah =
        h.bingkai ? static_cast<double>(h.bita - h.bitaIsi) / static_cast<double>(h.bingkai) : 0;
    std::printf("| %s | %.1f | %lld | %.1f | %.2f | %lld | %.1f | %.1f | %d (%d) | %.1f |\n",
                h.fase.c_str(), h.detik, static_cast<long long>(h.bita), tambah, h.cpu,
                static_cast<long long>(h.bingkai), h.median, h.p99, h.sampel, h.hilang,
                h.psnrAkhir);
  }
}

void cetakTabel(const std::vector<Hasil>& hasil) {
  cetakTabelUtama(hasil);
  std::printf(
      "\n| phase | bytes in the 3 s still after it | final PSNR dB: video window | photo "
      "window | rest |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const auto& h : hasil) {
    std::printf("| %s | %lld | %.1f | %.1f | %.1f |\n", h.fase.c_str(),
                static_cast<long long>(h.bitaDiam), h.psnrVideo, h.psnrFoto, h.psnrLain);
  }
}
// Starts the relay on loopback; the viewer's data folder is the relay helper's, the host child
// gets folder/tuan.
bool mulaiRelay(RelayLokalUji& relay) {
  if (!relay.mulai(
          {.awalan = "kavra-beban", .ping = 5s, .izinOtomatis = false, .bukaLog = false})) {
    std::fprintf(stderr, "relay could not be started\n");
    return false;
  }
  std::filesystem::create_directories(relay.folder() / "tuan");
  return true;
}

// Starts the host agent as a child of this same program and waits for its computer code; empty
// when it did not register.
std::string tungguKodeTuan(std::optional<Anak>& tuan, const XvfbUji& xvfb,
                           const RelayLokalUji& relay) {
  // /proc/self/exe is resolved in the child, which is this same program.
  tuan.emplace(std::vector<std::string>{"/proc/self/exe", "--tuan", xvfb.nama(), relay.alamat(),
                                        (relay.folder() / "tuan").string()});
  std::string kode = tuan->bacaBaris(30s);
  if (kode.empty()) std::fprintf(stderr, "the host agent did not register\n");
  return kode;
}

// The desktop, the relay, the host child and the viewer, then each phase, then the table.
int ukurBeban(const Pilihan& pilihan) {
  XvfbUji xvfb("1920x1080x24");
  if (xvfb.nama().empty()) {
    std::fprintf(stderr, "Xvfb could not be started\n");
    return 1;
  }
  ::setenv("DISPLAY", xvfb.nama().c_str(), 1);
  RelayLokalUji relay;
  if (!mulaiRelay(relay)) return 1;
  const auto folder = relay.folder();

  Meja meja(xvfb.nama(), pilihan.videoW, pilihan.videoH);
  const pid_t xterm = mulaikan("exec xterm -geometry 100x30+40+40 -bg white -fg black -e /bin/sh");
  tidur(1500ms);
  Penjejak jejak(xvfb.nama());

  std::optional<Anak> tuan;
  const std::string kode = tungguKodeTuan(tuan, xvfb, relay);
  if (kode.empty()) return 1;
  auto ptr = sambungBeban(
      kode, [&jejak](Kanvas& k) { jejak.periksa(k); }, pilihan.tambahan, pilihan.sandi,
      pilihan.video);
  if (!ptr) return 1;
  PenontonBeban& penonton = *ptr;
  // The phases start alike however long the session took to start (a host waits for an offer
  // that a plain viewer never makes): 4 s after the first picture.
  tidur(4s);
  if (!periksaSesi(penonton, pilihan.sandi, folder / "tuan" / "remote-kavra.log")) return 1;

  Pengukur u(pilihan.fase, meja, jejak, *tuan, penonton);
  faseKetik(u);
  faseGulir(u, folder);
  faseSeret(u, meja);
  fasePindah(u, meja);
  faseVideo(u, meja, penonton);
  faseDiam(u);

  // A session that ended midway (a message that did not open) leaves no figures.
  if (penonton.sandi == PenontonBeban::Gagal) {
    std::fprintf(stderr, "viewer: %s\n", penonton.galat.c_str());
    return 1;
  }
  cetakTabel(u.hasil());
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
  return 0;
}

}  // namespace

int utama(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--tuan") {
    return jalankanAnakTuan(argv[2], argv[3], argv[4]);
  }
  return ukurBeban(bacaPilihan(argc, argv));
}

}  // namespace kavra::beban

int main(int argc, char** argv) { return kavra::beban::utama(argc, argv); }
