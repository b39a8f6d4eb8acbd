/*
 * Starts a private dbus-daemon, pipewire and wireplumber in a temporary directory whose runtime,
 * home, config and bus paths the environment points to, and provides a video source stream that
 * feeds test frames into that pipewire. PipeWireUji owns the three processes and the directory,
 * and sambung opens a socket to the daemon. ProdusenPipeWireUji is built on such a socket: it
 * creates a driving output stream, offers one fixed format and waits until the stream is paused or
 * streaming. padaParam answers each negotiated format with buffer and metadata requirements, and
 * kirim dequeues a buffer, fills it with tulis, queues it, triggers a cycle and waits until the
 * frame has left the queue. State written by the stream callbacks is read under the thread loop's
 * lock, except the atomic cycle counter.
 */
#include "bantu/pipewire_uji.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/node/io.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "bantu/tunggu_uji.h"

namespace kavra {

namespace {

// Checks each PATH entry for an executable `nama`; with PATH "/a::/b" it tries "/a/nama", "nama"
// (the empty entry) and "/b/nama". A fixed list is used when PATH is unset.
bool adaProgram(const std::string& nama) {
  const char* path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t awal = 0;
  // The `<=` lets the entry after the last colon be checked, even an empty one.
  while (awal <= p.size()) {
    // With no further colon, find gives npos and the entry runs to the end of the string.
    const std::size_t akhir = std::min(p.find(':', awal), p.size());
    const std::filesystem::path f = std::filesystem::path(p.substr(awal, akhir - awal)) / nama;
    if (access(f.c_str(), X_OK) == 0) return true;
    awal = akhir + 1;
  }
  return false;
}

// `argv` run so that it is killed when the test program dies without cleaning up (a sanitizer's
// abort), where setpriv can arrange that.
std::vector<std::string> mati(std::vector<std::string> argv) {
  // Looked up once per process.
  static const bool ada = adaProgram("setpriv");
  // E.g. {"pipewire"} becomes {"setpriv", "--pdeathsig", "KILL", "--", "pipewire"}.
  if (ada) argv.insert(argv.begin(), {"setpriv", "--pdeathsig", "KILL", "--"});
  return argv;
}

int sambungUnix(const std::filesystem::path& jalur) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // At most sizeof sun_path - 1 bytes are copied, so the zeroed last byte always ends the string.
  std::strncpy(a.sun_path, jalur.c_str(), sizeof a.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// propId and propInt each append one key followed by its value to the object being built.
void propId(spa_pod_builder* b, std::uint32_t k, std::uint32_t v) {
  spa_pod_builder_prop(b, k, 0);
  spa_pod_builder_id(b, v);
}
void propInt(spa_pod_builder* b, std::uint32_t k, std::int32_t v) {
  spa_pod_builder_prop(b, k, 0);
  spa_pod_builder_int(b, v);
}

// A Meta param that asks for metadata of type `jenis` with `ukuran` bytes.
const spa_pod* paramMeta(spa_pod_builder* b, std::uint32_t jenis, std::int32_t ukuran) {
  spa_pod_frame f;
  spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  propId(b, SPA_PARAM_META_type, jenis);
  propInt(b, SPA_PARAM_META_size, ukuran);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

// An EnumFormat offering one video format at exactly w × h with a framerate of 0/1.
const spa_pod* paramFormat(spa_pod_builder* b, std::uint32_t format, int w, int h) {
  spa_pod_frame f;
  spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  propId(b, SPA_FORMAT_mediaType, SPA_MEDIA_TYPE_video);
  propId(b, SPA_FORMAT_mediaSubtype, SPA_MEDIA_SUBTYPE_raw);
  propId(b, SPA_FORMAT_VIDEO_format, format);
  spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_size, 0);
  spa_pod_builder_rectangle(b, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_framerate, 0);
  spa_pod_builder_fraction(b, 0, 1);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

// Cursor bitmap side the source makes room for: exactly this, as a compositor offers it.
constexpr int kKursorUji = 384;

// B G R A pixel to the bytes of `format`; the padding byte of the x formats gets 0.
void tulisPiksel(const std::uint8_t* bgra, std::uint8_t* d, std::uint32_t format) {
  // E.g. B G R A bytes 10 20 30 40 become 10 20 30 0 for BGRx, 30 20 10 40 for RGBA and 30 20 10 0
  // for RGBx; any other format writes four zeros.
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRA:
      std::memcpy(d, bgra, 4);
      break;
    case SPA_VIDEO_FORMAT_BGRx:
      std::memcpy(d, bgra, 3);
      d[3] = 0;
      break;
    case SPA_VIDEO_FORMAT_RGBA:
    case SPA_VIDEO_FORMAT_RGBx:
      d[0] = bgra[2];
      d[1] = bgra[1];
      d[2] = bgra[0];
      d[3] = format == SPA_VIDEO_FORMAT_RGBA ? bgra[3] : 0;
      break;
    default:
      std::memset(d, 0, 4);
  }
}

}  // namespace

// ---- the daemon ----

std::unique_ptr<PipeWireUji> PipeWireUji::mulai(std::string& galat) {
  // All three programs must be installed; otherwise `galat` names the first one missing.
  for (const char* p : {"dbus-daemon", "pipewire", "wireplumber"}) {
    if (!adaProgram(p)) {
      galat = std::string(p) + " tidak terpasang";
      return nullptr;
    }
  }
  std::unique_ptr<PipeWireUji> d(new PipeWireUji());
  // mkdtemp replaces the XXXXXX in place, so the string then holds the directory made.
  std::string pola = (std::filesystem::temp_directory_path() / "kavra-pw-XXXXXX").string();
  if (mkdtemp(pola.data()) == nullptr) {
    galat = "folder sementara tidak bisa dibuat";
    return nullptr;
  }
  d->dir_ = pola;
  const auto run = d->dir_ / "run", home = d->dir_ / "home";
  std::filesystem::create_directory(run);
  std::filesystem::create_directory(home);
  // The runtime directory is made owner-only.
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const std::string bus = "unix:path=" + (run / "bus").string();
  // Runtime, home, config, state and the session bus all point into the temporary directory; the
  // display variables are set empty.
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + run.string(),
                                        "PIPEWIRE_RUNTIME_DIR=" + run.string(),
                                        "HOME=" + home.string(),
                                        "DBUS_SESSION_BUS_ADDRESS=" + bus,
                                        "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                        "XDG_STATE_HOME=" + (home / ".state").string(),
                                        "DISPLAY=",
                                        "WAYLAND_DISPLAY="};
  d->dbus_ = std::make_unique<ProsesUji>(
      mati({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}), env,
      (d->dir_ / "dbus.log").string());
  // The bus is ready once its socket file exists.
  if (!tungguSampai([&] { return std::filesystem::exists(run / "bus"); },
                    std::chrono::seconds(10))) {
    galat = "dbus-daemon tidak mulai";
    return nullptr;
  }
  d->pw_ =
      std::make_unique<ProsesUji>(mati({"pipewire"}), env, (d->dir_ / "pipewire.log").string());
  // Polls until the pipewire-0 socket accepts a connection or pipewire has exited; having exited
  // counts as failure, and the daemon's log goes into `galat`.
  if (!tungguSampai(
          [&] {
            const int fd = d->sambung();
            if (fd >= 0) close(fd);
            return fd >= 0 || d->pw_->selesai();
          },
          std::chrono::seconds(10)) ||
      d->pw_->selesai()) {
    galat = "pipewire tidak mulai: " + isiBerkas(d->dir_ / "pipewire.log");
    return nullptr;
  }
  // wireplumber is started but not waited for.
  d->wp_ = std::make_unique<ProsesUji>(mati({"wireplumber"}), env,
                                       (d->dir_ / "wireplumber.log").string());
  return d;
}

// Processes stop in the reverse of their start order, then the directory goes; errors removing it
// are ignored.
PipeWireUji::~PipeWireUji() {
  wp_.reset();
  pw_.reset();
  dbus_.reset();
  std::error_code e;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, e);
}

// -1 when the socket is missing or refuses.
int PipeWireUji::sambung() const { return sambungUnix(dir_ / "run" / "pipewire-0"); }

void PipeWireUji::bunuh() {
  // Kills pipewire abruptly, then calls henti on its process object.
  if (pw_ && !pw_->selesai()) kill(pw_->pid(), SIGKILL);
  if (pw_) pw_->henti();
}

// ---- the source ----

struct ProdusenPipeWireUji::Isi {
  // The format the stream produces; ubahUkuran changes its size and stride.
  FormatUji f;
  pw_thread_loop* loop = nullptr;
  pw_context* ctx = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook dengar{};
  bool adaDengar = false;

  // Under the loop lock.
  pw_stream_state keadaan = PW_STREAM_STATE_UNCONNECTED;
  // Size of the last negotiated format, set by padaParam; kirim and ubahUkuran compare it with
  // `f`.
  int lebarSiap = 0, tinggiSiap = 0;
  // The buffers IO area; kirim does not dequeue until this is set.
  spa_io_buffers* io = nullptr;
  // Sequence number written into each frame's header meta.
  std::uint32_t seq = 0;
  // Atomic because kirim reads it outside the loop lock while the loop thread increments it.
  std::atomic<std::uint64_t> selesai{0};  // cycles completed (trigger_done)

  // Each step is skipped when its object was never made, as after a failed buat. The loop is
  // stopped before the context is destroyed and is destroyed last.
  ~Isi() {
    if (loop) pw_thread_loop_lock(loop);
    if (stream) {
      if (adaDengar) spa_hook_remove(&dengar);
      pw_stream_destroy(stream);
    }
    if (core) pw_core_disconnect(core);
    if (loop) {
      pw_thread_loop_unlock(loop);
      pw_thread_loop_stop(loop);
    }
    if (ctx) pw_context_destroy(ctx);
    if (loop) pw_thread_loop_destroy(loop);
  }

  // Waits under the loop lock until `syarat` holds, at most `batas`.
  template <class F>
  bool tunggu(F syarat, std::chrono::milliseconds batas) {
    // One absolute deadline, so wake-ups that find the condition still false do not extend the
    // wait.
    timespec akhir{};
    pw_thread_loop_get_time(loop, &akhir,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(batas).count());
    while (!syarat()) {
      // A time-out returns the condition as it then stands.
      if (pw_thread_loop_timed_wait_full(loop, &akhir) != 0) return syarat();
    }
    return true;
  }

  static void padaKeadaan(void* data, pw_stream_state, pw_stream_state kini, const char*) {
    auto* isi = static_cast<Isi*>(data);
    isi->keadaan = kini;
    // Wakes any tunggu blocked on the loop.
    pw_thread_loop_signal(isi->loop, false);
  }

  static void padaSelesai(void* data) { static_cast<Isi*>(data)->selesai++; }

  static void padaIo(void* data, std::uint32_t id, void* area, std::uint32_t ukuran) {
    auto* isi = static_cast<Isi*>(data);
    if (id == SPA_IO_Buffers) {
      // The area is accepted only when large enough; otherwise, and when removed, io becomes null.
      isi->io =
          area && ukuran >= sizeof(spa_io_buffers) ? static_cast<spa_io_buffers*>(area) : nullptr;
    }
  }

  // On each negotiated format this answers with Buffers, Header meta, Cursor meta with room for a
  // kKursorUji × kKursorUji RGBA bitmap, and, when f.damage is set, VideoDamage room for 16
  // regions. The buffer size uses the negotiated height with f's stride and offset: offset 0,
  // stride 256 and height 48 give 12288.
  static void padaParam(void* data, std::uint32_t id, const spa_pod* param) {
    auto* isi = static_cast<Isi*>(data);
    if (id != SPA_PARAM_Format || param == nullptr) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    const FormatUji& f = isi->f;
    std::uint8_t ruang[1024];
    spa_pod_builder b;
    spa_pod_builder_init(&b, ruang, sizeof ruang);
    const spa_pod* p[4];
    std::uint32_t n = 0;
    spa_pod_frame fr, c;
    spa_pod_builder_push_object(&b, &fr, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_buffers, 0);
    spa_pod_builder_push_choice(&b, &c, SPA_CHOICE_Range, 0);
    // A Range choice lists default, minimum and maximum: 8 buffers preferred, from 4 to 16.
    spa_pod_builder_int(&b, 8);
    spa_pod_builder_int(&b, 4);
    spa_pod_builder_int(&b, 16);
    spa_pod_builder_pop(&b, &c);
    propInt(&b, SPA_PARAM_BUFFERS_blocks, 1);
    propInt(&b, SPA_PARAM_BUFFERS_size, f.offset + f.stride * static_cast<int>(info.size.height));
    propInt(&b, SPA_PARAM_BUFFERS_stride, f.stride);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(&b, &c, SPA_CHOICE_Flags, 0);
    // Either DMA-BUF only, or memfd and plain memory, as the test's format asks.
    spa_pod_builder_int(&b, f.hanyaDmaBuf ? (1 << SPA_DATA_DmaBuf)
                                          : (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
    spa_pod_builder_pop(&b, &c);
    p[n++] = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &fr));
    p[n++] = paramMeta(&b, SPA_META_Header, sizeof(spa_meta_header));
    p[n++] =
        paramMeta(&b, SPA_META_Cursor,
                  sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + kKursorUji * kKursorUji * 4);
    if (f.damage) p[n++] = paramMeta(&b, SPA_META_VideoDamage, sizeof(spa_meta_region) * 16);
    pw_stream_update_params(isi->stream, p, n);
    // Recorded after the params are updated, then waiters are woken to compare.
    isi->lebarSiap = static_cast<int>(info.size.width);
    isi->tinggiSiap = static_cast<int>(info.size.height);
    pw_thread_loop_signal(isi->loop, false);
  }

  void tulis(spa_buffer* sb, const BingkaiUji& bk) {
    spa_data& d = sb->datas[0];
    auto* h = static_cast<spa_meta_header*>(
        spa_buffer_find_meta_data(sb, SPA_META_Header, sizeof(spa_meta_header)));
    if (h) {
      h->flags = bk.rusakHeader ? SPA_META_HEADER_FLAG_CORRUPTED : 0;
      // Rises by one for each frame written.
      h->seq = seq++;
      h->pts = -1;
    }
    if (spa_meta* m = spa_buffer_find_meta(sb, SPA_META_VideoDamage)) {
      auto* r = static_cast<spa_meta_region*>(m->data);
      const std::size_t n = m->size / sizeof(spa_meta_region);
      std::size_t i = 0;
      // Copies as many damage rectangles as fit; when slots remain, a zero region ends the list,
      // e.g. 3 rectangles in 16 slots fill slots 0 to 2 and zero slot 3.
      for (; i < bk.damage.size() && i < n; ++i) {
        r[i].region =
            SPA_REGION(bk.damage[i].x, bk.damage[i].y, static_cast<std::uint32_t>(bk.damage[i].w),
                       static_cast<std::uint32_t>(bk.damage[i].h));
      }
      if (i < n) r[i].region = SPA_REGION(0, 0, 0, 0);
    }
    if (spa_meta* m = spa_buffer_find_meta(sb, SPA_META_Cursor)) {
      auto* mc = static_cast<spa_meta_cursor*>(m->data);
      if (!bk.kursor) {
        // Id 0 marks a frame with no cursor information.
        mc->id = 0;
      } else {
        const KursorUji& k = *bk.kursor;
        mc->id = 1;
        mc->position = SPA_POINT(k.x, k.y);
        mc->hotspot = SPA_POINT(k.hotX, k.hotY);
        mc->bitmap_offset = 0;
        if (k.denganBitmap) {
          // The bitmap sits right after the cursor struct inside the same meta area, which
          // padaParam sized for it.
          mc->bitmap_offset = sizeof(spa_meta_cursor);
          auto* bm = reinterpret_cast<spa_meta_bitmap*>(reinterpret_cast<std::uint8_t*>(mc) +
                                                        mc->bitmap_offset);
          // An empty one goes as a compositor sends it: format 0, 0 × 0, no data.
          bm->format = k.lebar > 0 ? SPA_VIDEO_FORMAT_RGBA : 0;
          bm->size = SPA_RECTANGLE(static_cast<std::uint32_t>(k.lebar),
                                   static_cast<std::uint32_t>(k.tinggi));
          bm->stride = k.lebar * 4;
          bm->offset = k.lebar > 0 ? sizeof(spa_meta_bitmap) : 0;
          if (!k.rgba.empty()) {
            std::memcpy(reinterpret_cast<std::uint8_t*>(bm) + bm->offset, k.rgba.data(),
                        k.rgba.size());
          }
        }
      }
    }
    // Offset and stride are set even for a frame without pixels.
    d.chunk->offset = static_cast<std::uint32_t>(f.offset);
    d.chunk->stride = f.stride;
    d.chunk->flags = bk.rusakChunk ? SPA_CHUNK_FLAG_CORRUPTED : 0;
    // No pixels: the chunk is sent with size 0.
    if (bk.bgra.empty()) {
      d.chunk->size = 0;
      return;
    }
    auto* p = static_cast<std::uint8_t*>(d.data);
    // Filling the whole buffer first leaves visible junk wherever the reader would wrongly read
    // offset or padding bytes.
    std::memset(p, 0xEE, d.maxsize);  // padding and offset hold junk a reader must skip
    for (int y = 0; y < f.tinggi; ++y) {
      for (int x = 0; x < f.lebar; ++x) {
        // Source pixels are packed at (y × lebar + x) × 4, destination ones at offset + y × stride
        // + x × 4; with lebar 10, stride 48 and offset 16, pixel (2, 1) goes from byte 48 to byte
        // 72.
        tulisPiksel(bk.bgra.data() + (static_cast<std::size_t>(y) * f.lebar + x) * 4,
                    p + f.offset + static_cast<std::size_t>(y) * f.stride + x * 4, f.format);
      }
    }
    // The size counts stride × height and leaves out the offset.
    d.chunk->size = static_cast<std::uint32_t>(f.stride * f.tinggi);
    // Only the stride reported in the chunk changes; the pixels were laid out with f.stride.
    if (bk.strideLain != 0) d.chunk->stride = bk.strideLain;
  }
};

ProdusenPipeWireUji::ProdusenPipeWireUji(std::unique_ptr<Isi> isi) : isi_(std::move(isi)) {}
ProdusenPipeWireUji::~ProdusenPipeWireUji() = default;

std::unique_ptr<ProdusenPipeWireUji> ProdusenPipeWireUji::buat(int fd, FormatUji f,
                                                               std::string& galat) {
  static std::once_flag sekali;
  // pw_init runs once per process however many producers are made.
  std::call_once(sekali, [] { pw_init(nullptr, nullptr); });
  auto isi = std::make_unique<Isi>();
  isi->f = f;
  isi->loop = pw_thread_loop_new("produsen-uji", nullptr);
  isi->ctx = pw_context_new(pw_thread_loop_get_loop(isi->loop), nullptr, 0);
  pw_thread_loop_start(isi->loop);
  pw_thread_loop_lock(isi->loop);
  // From here on, calls on the stream run with the loop lock held.
  isi->core = pw_context_connect_fd(isi->ctx, fd, nullptr, 0);
  // On failure the Isi destructor tears down the loop and context already made.
  if (!isi->core) {
    pw_thread_loop_unlock(isi->loop);
    galat = "produsen tidak tersambung";
    return nullptr;
  }
  // One events table serves every producer; the Isi passed as user data selects the instance.
  static const pw_stream_events dengar = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &Isi::padaKeadaan;
    e.param_changed = &Isi::padaParam;
    e.io_changed = &Isi::padaIo;
    e.trigger_done = &Isi::padaSelesai;
    return e;
  }();
  isi->stream = pw_stream_new(isi->core, "sumber-uji",
                              pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                PW_KEY_NODE_NAME, "sumber-uji", nullptr));
  pw_stream_add_listener(isi->stream, &isi->dengar, &dengar, isi.get());
  isi->adaDengar = true;
  std::uint8_t ruang[512];
  spa_pod_builder b;
  spa_pod_builder_init(&b, ruang, sizeof ruang);
  const spa_pod* p[1] = {paramFormat(&b, f.format, f.lebar, f.tinggi)};
  // As driver, the stream runs a cycle when kirim triggers one; MAP_BUFFERS maps the buffer memory
  // so tulis can write through d.data.
  pw_stream_connect(
      isi->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), p, 1);
  Isi* i = isi.get();
  // Waits up to 10 seconds for PAUSED, STREAMING or ERROR; an ERROR state or a time-out both fail.
  const bool ada = isi->tunggu(
      [i] {
        return i->keadaan == PW_STREAM_STATE_PAUSED || i->keadaan == PW_STREAM_STATE_STREAMING ||
               i->keadaan == PW_STREAM_STATE_ERROR;
      },
      std::chrono::seconds(10));
  const bool baik = ada && isi->keadaan != PW_STREAM_STATE_ERROR;
  pw_thread_loop_unlock(isi->loop);
  if (!baik) {
    galat = "sumber uji tidak terdaftar";
    return nullptr;
  }
  return std::unique_ptr<ProdusenPipeWireUji>(new ProdusenPipeWireUji(std::move(isi)));
}

std::uint32_t ProdusenPipeWireUji::node() const {
  pw_thread_loop_lock(isi_->loop);
  const std::uint32_t n = pw_stream_get_node_id(isi_->stream);
  pw_thread_loop_unlock(isi_->loop);
  return n;
}

bool ProdusenPipeWireUji::kirim(const BingkaiUji& bk, std::chrono::milliseconds batas) {
  Isi* i = isi_.get();
  const auto akhir = std::chrono::steady_clock::now() + batas;
  pw_buffer* b = nullptr;
  // A buffer comes free once the consumer gave it back; that is not announced, so look again.
  const bool dapat = tungguSampai(
      [&] {
        // The lock is taken on each attempt and kept once a buffer is got, so the fill, queue and
        // trigger below run under it.
        pw_thread_loop_lock(i->loop);
        // Dequeues only when streaming at the size in `f` with the IO area known, so no frame is
        // written into buffers sized for another format.
        if (i->keadaan == PW_STREAM_STATE_STREAMING && i->lebarSiap == i->f.lebar &&
            i->tinggiSiap == i->f.tinggi && i->io) {
          b = pw_stream_dequeue_buffer(i->stream);
        }
        if (!b) pw_thread_loop_unlock(i->loop);
        return b != nullptr;
      },
      batas);
  if (!dapat) return false;
  i->tulis(b->buffer, bk);
  // A nonzero size keeps the buffer counted in pw_time.queued until a cycle takes it.
  b->size = 1;  // counts in pw_time.queued until a cycle moves it out
  pw_stream_queue_buffer(i->stream, b);
  // Read before the trigger, so only a cycle completed after it counts.
  const std::uint64_t n0 = i->selesai.load();
  pw_stream_trigger_process(i->stream);
  pw_thread_loop_unlock(i->loop);
  // Sent once a cycle after this one completed with the buffer out of the queue.
  return tungguSampai(
      [&] {
        pw_thread_loop_lock(i->loop);
        pw_time t{};
        pw_stream_get_time_n(i->stream, &t, sizeof t);
        pw_thread_loop_unlock(i->loop);
        // The frame counts as sent when nothing is queued and at least one cycle finished since
        // the trigger; this wait gets only what is left of `batas`.
        return t.queued == 0 && i->selesai.load() > n0;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(akhir -
                                                            std::chrono::steady_clock::now()));
}

// Changes the size and stride in `f`, offers the new format and waits, under the lock, for
// padaParam to report that size with the stream streaming again; later kirim calls then use the
// new layout.
bool ProdusenPipeWireUji::ubahUkuran(int lebar, int tinggi, int stride,
                                     std::chrono::milliseconds batas) {
  Isi* i = isi_.get();
  pw_thread_loop_lock(i->loop);
  i->f.lebar = lebar;
  i->f.tinggi = tinggi;
  i->f.stride = stride;
  std::uint8_t ruang[512];
  spa_pod_builder b;
  spa_pod_builder_init(&b, ruang, sizeof ruang);
  const spa_pod* p[1] = {paramFormat(&b, i->f.format, lebar, tinggi)};
  pw_stream_update_params(i->stream, p, 1);
  const bool baik = i->tunggu(
      [i] {
        return i->lebarSiap == i->f.lebar && i->tinggiSiap == i->f.tinggi &&
               i->keadaan == PW_STREAM_STATE_STREAMING;
      },
      batas);
  pw_thread_loop_unlock(i->loop);
  return baik;
}

// Destroys the stream ahead of the producer; clearing adaDengar and stream makes the destructor
// skip both.
void ProdusenPipeWireUji::tutup() {
  pw_thread_loop_lock(isi_->loop);
  if (isi_->stream) {
    spa_hook_remove(&isi_->dengar);
    isi_->adaDengar = false;
    pw_stream_destroy(isi_->stream);
    isi_->stream = nullptr;
  }
  pw_thread_loop_unlock(isi_->loop);
}

}  // namespace kavra
