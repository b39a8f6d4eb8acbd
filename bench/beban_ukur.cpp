/*
 * Implements the benchmark's measuring parts: a child process read line by line against a
 * deadline, CPU seconds taken from /proc stat files, a viewer that reads relay messages on its own
 * thread, and a follower of X damage. The viewer's thread passes each message through saring,
 * which runs the optional handshake and opens sealed messages, then paints and counts screen
 * frames, acknowledges each one and calls its periksa callback. Penjejak's thread adds probes
 * under mu_; Penjejak::periksa, when given as that callback, takes the canvas lock and then mu_ to
 * match and retire them, and ambilSampel drains the results.
 */
#include "beban_ukur.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <xcb/damage.h>
#include <xcb/xfixes.h>
#include <nlohmann/json.hpp>

#include "bantu/psnr_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/id_aplikasi.h"
#include "kodek/bingkai.h"
#include "platform/kejadian_tuan.h"
#include "sandi/kunci_identitas.h"
#include "sandi/saluran_sandi.h"

namespace kavra::beban {

// A failed pipe leaves pid_ and keluar_ at -1, so the destructor skips both. A failed fork still
// keeps the read end, and its first read then ends the line with an empty result.
Anak::Anak(const std::vector<std::string>& argv) {
  // Built before the fork: the child may only make async-signal-safe calls until exec.
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  int p[2];
  if (pipe(p) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(p[1], 1);
    close(p[0]);
    execv(a[0], a.data());
    _exit(127);
  }
  // Closing the parent's write end lets a read report end of file once the child and its copies
  // are gone.
  close(p[1]);
  keluar_ = p[0];
}

Anak::~Anak() {
  if (pid_ > 0) {
    // SIGTERM, then a blocking wait, so no zombie is left behind.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (keluar_ >= 0) close(keluar_);
}

// Reads a byte at a time, so nothing past the newline is taken from the pipe and no buffer must
// survive between calls; a partial line at the deadline or at end of file is discarded.
std::string Anak::bacaBaris(std::chrono::milliseconds batas) {
  std::string baris;
  const auto akhir = Jam::now() + batas;
  pollfd fd{keluar_, POLLIN, 0};
  char c;
  while (Jam::now() < akhir) {
    const auto sisa = std::chrono::duration_cast<std::chrono::milliseconds>(akhir - Jam::now());
    // The +1 keeps a remainder under a millisecond, truncated to 0, from becoming a zero-timeout
    // spin; a timeout or an error loops back to the deadline check.
    if (poll(&fd, 1, static_cast<int>(sisa.count()) + 1) <= 0) continue;
    if (read(keluar_, &c, 1) != 1) return {};
    if (c == '\n') return baris;
    baris += c;
  }
  return {};
}

double cpuStatDetik(const std::string& berkas, std::string* nama) {
  std::ifstream f(berkas);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The name is bounded by the first '(' and the last ')', so a name that itself holds parentheses
  // or spaces does not shift the fields; tutup + 2 skips ") ".
  const auto buka = isi.find('('), tutup = isi.rfind(')');
  if (buka == std::string::npos || tutup == std::string::npos) return 0;
  if (nama) *nama = isi.substr(buka + 1, tutup - buka - 1);
  std::istringstream s(isi.substr(tutup + 2));
  std::string bidang;
  double utime = 0, stime = 0;
  // Fields after the name start at field 3 (state); utime is field 14, stime field 15.
  for (int i = 3; i <= 15 && (s >> bidang); ++i) {
    if (i == 14) utime = std::atof(bidang.c_str());
    if (i == 15) stime = std::atof(bidang.c_str());
  }
  // Ticks to seconds: utime 150 plus stime 50 with 100 ticks a second gives 2.0.
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Anak::cpuDetik() const { return cpuStatDetik("/proc/" + std::to_string(pid_) + "/stat"); }

// ke_ starts as the raw link writer. Without tawarSandi the state becomes Polos before the thread
// starts, so jalan offers no handshake.
PenontonBeban::PenontonBeban(SambunganRelay link, std::function<void(Kanvas&)> periksa,
                             bool tambahan, bool tawarSandi, bool video)
    : link_(std::move(link)),
      periksa_(std::move(periksa)),
      tambahan_(tambahan),
      video_(video),
      ke_(link_.tulis) {
  if (!tawarSandi) sandi = Polos;
  benang_ = std::jthread([this] { jalan(); });
}

// Closing the link first makes the blocking read return, so the join done by resetting benang_ can
// finish.
PenontonBeban::~PenontonBeban() {
  link_.mentah->tutup();
  benang_ = {};
}

void PenontonBeban::akhiri(Sandi s, std::string alasan) {
  galat = std::move(alasan);
  sandi = s;
  link_.mentah->tutup();
}

// The first handshake message goes out unsealed; jabat_ keeps the pending state until saring meets
// the host's answer.
void PenontonBeban::tawarJabat() {
  auto kunci = kunciIdentitas();
  if (!kunci) return akhiri(Gagal, "kunci identitas: " + kunci.error().teks);
  auto j = JabatPenonton::mulai(*kunci, idAplikasi());
  if (!j) return akhiri(Gagal, j.error().teks);
  jabat_.emplace(std::move(*j));
  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = teksJabat("t", jabat_->pesan1());
  abaikan(link_.tulis->Tulis(p));  // a broken link ends the read loop
}

// Three states: with terima_ every encrypted-type message is opened in place; with jabat_ the
// session waits for the answer; with neither it is plain. While waiting, any encrypted-type
// message other than remote_selesai that is not the answer switches to Polos and passes through.
bool PenontonBeban::saring(Pesan& p, bool& diambil) {
  diambil = false;
  if (terima_) {
    if (!jenisTerenkripsi(p.Jenis)) return true;
    // The relay's own reason for ending a session is plain.
    if (p.Jenis == "remote_selesai" && !p.Teks.starts_with(kAwalanSandi)) return true;
    if (auto r = bukaPesan(*terima_, p); !r) {
      akhiri(Gagal, r.error().teks);
      return false;
    }
    return true;
  }
  if (!jabat_) return true;  // a plain session
  std::optional<std::vector<std::uint8_t>> m;
  if (p.Jenis == "remote_teks") m = bacaJabat(p.Teks, "jenis");
  if (!m) {
    if (!jenisTerenkripsi(p.Jenis) || p.Jenis == "remote_selesai") return true;
    // The host speaks plainly: it does not know the handshake.
    jabat_.reset();
    sandi = Polos;
    return true;
  }
  diambil = true;
  // jabat_ is dropped whether or not the answer is accepted, so a later answer is never processed
  // again.
  auto j = jabat_->jawab(*m);
  jabat_.reset();
  if (!j) {
    akhiri(Gagal, "host handshake answer refused: " + j.error().teks);
    return false;
  }
  Pesan q;
  q.Jenis = "remote_input";
  q.Teks = teksJabat("t", j->pesan3);
  // The third message is written on the raw link before ke_ becomes the sealing writer, so it
  // travels unsealed.
  abaikan(link_.tulis->Tulis(q));  // a broken link ends the read loop
  kodePeriksa = j->periksa;
  terima_.emplace(std::move(j->terima));
  ke_ = std::make_shared<PenulisSandi>(link_.tulis, std::move(j->kirim));
  // Stored last, so a reader that sees Terenkripsi also finds kodePeriksa set.
  sandi = Terenkripsi;
  return true;
}

// Walks the frame's boxes and stops at a failed open, a read error or the end; a video box with a
// non-empty payload whose first byte has its low bit set counts as a keyframe.
void PenontonBeban::hitungVideo(std::span<const std::uint8_t> pesan) {
  auto r = PembacaBingkai::buka(pesan);
  RekamanKotak k;
  while (r) {
    auto ada = r->berikut(k);
    if (!ada || !*ada) break;
    if (k.kode != kKodeVideo) continue;
    ++kotakVideo;
    if (!k.isi.empty() && (k.isi[0] & 1) != 0) {
      ++kunciVideo;
      bitaKunci += static_cast<std::int64_t>(k.isi.size());
    }
  }
}

void PenontonBeban::jalan() {
  if (sandi == Menunggu) tawarJabat();
  while (auto p = link_.baca->Baca()) {
    // Taken before saring, because opening replaces the message in place.
    const auto dikirim = static_cast<std::int64_t>(p->Bin.size());  // sealed, as it travelled
    bool diambil = false;
    if (!saring(*p, diambil)) break;
    if (diambil) continue;
    if (p->Jenis == "remote_teks" && tambahan_ &&
        p->Teks.find(std::string("\"") + kJenisTambahan + "\"") != std::string::npos) {
      kanvas.mulaiRingkas();
      Pesan jawab;
      jawab.Jenis = "remote_input";
      // The accepted box kinds as a bit mask: the copy and compact bits always, the video bit only
      // with video_.
      jawab.Teks = nlohmann::json{{"t", kJenisTambahan},
                                  {"x", (1u << kKodeSalin) | (1u << kKodeRingkas) |
                                            (video_ ? 1u << kKodeVideo : 0u)}}
                       .dump();
      abaikan(ke_->Tulis(jawab));  // a broken link ends the read loop
    }
    // Only non-empty remote_layar messages whose first byte is not 2 are counted, painted and
    // acknowledged.
    if (p->Jenis != "remote_layar" || p->Bin.empty() || p->Bin[0] == 2) continue;
    bita += dikirim;
    bitaIsi += static_cast<std::int64_t>(p->Bin.size());
    ++bingkai;
    abaikan(kanvas.gambar(p->Bin.span()));  // the load is measured, not the picture
    hitungVideo(p->Bin.span());
    if (kanvas.ambilMintaKunci()) {
      Pesan minta;
      minta.Jenis = "remote_input";
      minta.Teks = nlohmann::json{{"t", kJenisMintaKunci}}.dump();
      abaikan(ke_->Tulis(minta));  // a broken link ends the read loop
    }
    Pesan ack;
    ack.Jenis = "remote_ack";
    abaikan(ke_->Tulis(ack));  // a broken link fails the next read
    // Runs on this thread after the paint, so the probe sees the frame just applied.
    if (periksa_) periksa_(kanvas);
  }
}

std::unique_ptr<PenontonBeban> sambungBeban(const std::string& kode,
                                            std::function<void(Kanvas&)> periksa, bool tambahan,
                                            bool sandi, bool video) {
  auto link = sambungTamu({"lihat"}, {{"komputer", "bangku"},
                                      {"os", "Linux"},
                                      {"pengguna", "bangku"},
                                      {"kode", kode},
                                      {"opsi", "otomatis"}});
  if (!link) {
    std::fprintf(stderr, "viewer: %s\n", link.error().teks.c_str());
    return nullptr;
  }
  auto p =
      std::make_unique<PenontonBeban>(std::move(*link), std::move(periksa), tambahan, sandi, video);
  // Returning null destroys the viewer, whose destructor closes the link and joins its thread.
  if (!tungguSampai([&] { return p->bingkai.load() > 0; }, std::chrono::seconds(30))) {
    std::fprintf(stderr, "no picture reached the viewer\n");
    return nullptr;
  }
  return p;
}

int jalankan(const std::string& perintah) { return std::system(perintah.c_str()); }

pid_t mulaikan(const std::string& perintah) {
  const pid_t p = fork();
  if (p == 0) {
    const int nul = open("/dev/null", O_RDWR);
    dup2(nul, 1);
    dup2(nul, 2);
    execl("/bin/sh", "sh", "-c", perintah.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // A failed fork returns -1 to the caller.
  return p;
}

std::vector<std::uint8_t> ambilLayar(xcb_connection_t* c, xcb_window_t akar, int x, int y, int w,
                                     int h) {
  auto k = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, akar, static_cast<std::int16_t>(x),
                         static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                         static_cast<std::uint16_t>(h), ~0u);
  xcb_get_image_reply_t* b = xcb_get_image_reply(c, k, nullptr);
  std::vector<std::uint8_t> hasil;
  const std::size_t n = static_cast<std::size_t>(w) * h * 4;
  // Assumes 4 bytes per pixel; a missing or shorter reply yields an empty result. Every fourth
  // byte is then set to 0xff so that byte has one fixed value.
  if (b && static_cast<std::size_t>(xcb_get_image_data_length(b)) >= n) {
    hasil.assign(xcb_get_image_data(b), xcb_get_image_data(b) + n);
    for (std::size_t i = 3; i < n; i += 4) hasil[i] = 0xff;
  }
  std::free(b);
  return hasil;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Unequal or empty pictures give 0 without calling the PSNR helper.
  if (a.size() != b.size() || a.empty()) return 0;
  return uji::psnr(a, b);
}

Penjejak::Penjejak(const std::string& tampilan) {
  c_ = xcb_connect(tampilan.c_str(), nullptr);
  // On a connection error, or without the DAMAGE extension, no thread starts and no probes ever
  // appear.
  if (xcb_connection_has_error(c_)) return;
  const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  akar_ = s->root;
  lebar_ = s->width_in_pixels;
  tinggi_ = s->height_in_pixels;
  const auto* e = xcb_get_extension_data(c_, &xcb_damage_id);
  if (!e || !e->present) return;
  dasarKejadian_ = e->first_event;
  // Both versions are negotiated before the damage object is created; the replies are only freed.
  std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
  std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
  const std::uint32_t id = xcb_generate_id(c_);
  xcb_damage_create(c_, id, akar_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  xcb_flush(c_);
  benang_ = std::jthread([this](std::stop_token st) { jalan(st); });
}

Penjejak::~Penjejak() {
  // Stops and joins the thread before the connection it polls is closed.
  benang_ = {};
  if (c_) xcb_disconnect(c_);
}

void Penjejak::aturToleransi(double psnrMin) {
  std::lock_guard l(mu_);
  psnrMin_ = psnrMin;
}

void Penjejak::jalan(std::stop_token st) {
  pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
  while (!st.stop_requested()) {
    // The 50 ms poll bounds how long a stop request waits.
    if (poll(&fd, 1, 50) <= 0) continue;
    // Every event queued at one wake joins one bounding box. Rectangles (10,10,20,20) and
    // (100,5,4,4) give x0 10, y0 5, x1 104, y1 30: a 94 x 25 probe timed before the drain.
    int x0 = lebar_, y0 = tinggi_, x1 = 0, y1 = 0;
    bool ada = false;
    const auto t = Jam::now();
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      // Masking with 0x7f drops the sent-event bit.
      if ((e->response_type & 0x7f) == dasarKejadian_ + XCB_DAMAGE_NOTIFY) {
        const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
        x0 = std::min<int>(x0, d->area.x);
        y0 = std::min<int>(y0, d->area.y);
        x1 = std::max<int>(x1, d->area.x + d->area.width);
        y1 = std::max<int>(y1, d->area.y + d->area.height);
        ada = true;
      }
      std::free(e);
    }
    if (xcb_connection_has_error(c_)) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, lebar_);
    y1 = std::min(y1, tinggi_);
    if (!ada || x1 <= x0 || y1 <= y0) continue;
    Probe p{t, {x0, y0, x1 - x0, y1 - y0}, ambilLayar(c_, akar_, x0, y0, x1 - x0, y1 - y0)};
    if (p.bgra.empty()) continue;
    std::lock_guard l(mu_);
    probe_.push_back(std::move(p));
  }
}

// Called with mu_ held. Rows are compared exactly first; at the first differing row exact mode
// fails and tolerance mode scores the whole rectangle.
bool Penjejak::cocok(const Probe& p, const Kanvas& k) const {
  if (k.lebar < p.r.x + p.r.w || k.tinggi < p.r.y + p.r.h) return false;
  const std::size_t baris = static_cast<std::size_t>(p.r.w) * 4;
  for (int j = 0; j < p.r.h; ++j) {
    const std::uint8_t* a =
        k.piksel.data() + ((static_cast<std::size_t>(p.r.y) + j) * k.lebar + p.r.x) * 4;
    if (std::memcmp(a, p.bgra.data() + j * baris, baris) != 0) {
      if (psnrMin_ == 0) return false;
      // Not exact: the whole probe against the tolerance.
      return uji::psnrKotak({k.piksel, k.lebar, p.r.x, p.r.y}, {p.bgra, p.r.w, 0, 0}, p.r.w,
                            p.r.h) >= psnrMin_;
    }
  }
  return true;
}

void Penjejak::periksa(Kanvas& k) {
  const auto kini = Jam::now();
  std::lock_guard lk(k.mu);
  std::lock_guard l(mu_);
  // Newest first: a matching probe retires itself and every unfinished older probe that overlaps
  // it, each sample being now minus the probe's time. The strict comparisons make rectangles that
  // only share an edge, such as (0,0,10,10) and (10,0,10,10), not overlap.
  for (std::size_t i = probe_.size(); i-- > 0;) {
    Probe& p = probe_[i];
    if (p.selesai || !cocok(p, k)) continue;
    // This probe and every older one it overlaps reached the viewer by now.
    for (std::size_t j = 0; j <= i; ++j) {
      Probe& q = probe_[j];
      const bool tumpang = q.r.x < p.r.x + p.r.w && p.r.x < q.r.x + q.r.w &&
                           q.r.y < p.r.y + p.r.h && p.r.y < q.r.y + q.r.h;
      if (q.selesai || (j != i && !tumpang)) continue;
      q.selesai = true;
      sampel_.push_back(std::chrono::duration<double, std::milli>(kini - q.t).count());
    }
  }
  // Retired probes leave; an unfinished probe older than 3 s leaves too and counts as lost.
  std::erase_if(probe_, [&](const Probe& p) {
    if (!p.selesai && kini - p.t > std::chrono::seconds(3)) ++hilang_;
    return p.selesai || kini - p.t > std::chrono::seconds(3);
  });
}

std::vector<double> Penjejak::ambilSampel(int& hilang) {
  std::lock_guard l(mu_);
  hilang = hilang_;
  hilang_ = 0;
  return std::exchange(sampel_, {});
}

}  // namespace kavra::beban
