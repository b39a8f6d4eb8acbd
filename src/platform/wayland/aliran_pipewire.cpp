/*
 * Receives a screen as a PipeWire video stream and keeps its newest picture as B G R A; the stream
 * is reached through a remote given as a file descriptor and a node id. buka starts a PipeWire
 * thread loop, connects, and waits until a format is agreed and readable buffers arrive. From then
 * on the callbacks in Isi run on that loop's thread. padaProses converts the newest buffer,
 * collects damage rectangles and cursor metadata, publishes them under Isi::mu and calls the
 * notifier. ambilUbah, kursor and putus read under the same lock, and an end reason stored by
 * akhiri makes every later take fail.
 */
#include "platform/wayland/aliran_pipewire.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "dasar/log.h"

namespace kavra {

// The masks below read a pixel's first byte as the low 8 bits of a 32-bit word.
static_assert(std::endian::native == std::endian::little, "pixel words assume little endian");

namespace {

constexpr int kSisiMaks = 16384;        // largest picture side accepted
constexpr int kDamageMaks = 32;         // damage rectangles asked for per buffer
constexpr std::size_t kKotakMaks = 16;  // more collected rectangles become their bounding box
constexpr int kKursorMaks = 384;  // largest cursor bitmap side (a compositor may offer just this)

constexpr const char* kTeksDmaBuf =
    "sumber layar tidak memberi buffer memori bersama (sumber yang hanya memberi DMA-BUF tidak "
    "didukung)";

// Cursor metadata holds the cursor header, a bitmap header and the pixels at 4 bytes each, so a 64
// × 64 bitmap needs 16384 bytes plus both headers.
constexpr std::uint32_t ukuranMetaKursor(int w, int h) {
  return static_cast<std::uint32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) +
                                    static_cast<std::size_t>(w) * h * 4);
}

// These are the picture formats the stream may agree on. barisKeBgra also converts ARGB and ABGR,
// which reach it here only through cursor bitmaps.
bool formatDidukung(std::uint32_t f) {
  return f == SPA_VIDEO_FORMAT_BGRx || f == SPA_VIDEO_FORMAT_BGRA || f == SPA_VIDEO_FORMAT_RGBx ||
         f == SPA_VIDEO_FORMAT_RGBA;
}

// Applies `f` to each of `w` 32-bit pixels from `s` to `d`, four at a time where it can (the
// compiler's vector type), then one by one. `f` takes and returns either width.
template <typename F>
void tiapPiksel(const std::uint8_t* s, std::uint8_t* d, int w, F f) {
  using Empat [[gnu::vector_size(16)]] = std::uint32_t;
  // With w = 10, two vector passes cover pixels 0 to 7 and the scalar loop does 8 and 9. memcpy
  // keeps unaligned rows legal.
  int i = 0;
  for (; i + 4 <= w; i += 4) {
    Empat v;
    std::memcpy(&v, s + i * 4, sizeof v);
    v = f(v);
    std::memcpy(d + i * 4, &v, sizeof v);
  }
  for (; i < w; ++i) {
    std::uint32_t v;
    std::memcpy(&v, s + i * 4, 4);
    v = f(v);
    std::memcpy(d + i * 4, &v, 4);
  }
}

// One row of `w` 32-bit pixels in format `f` to B G R A. Cursor bitmaps may also come as
// ARGB / ABGR. False for any other format.
bool barisKeBgra(const std::uint8_t* s, std::uint8_t* d, int w, std::uint32_t f) {
  switch (f) {
    case SPA_VIDEO_FORMAT_BGRA:
      std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
      return true;
    case SPA_VIDEO_FORMAT_BGRx:
      // The unused byte becomes alpha 0xFF, so the picture is opaque.
      tiapPiksel(s, d, w, [](auto v) { return v | 0xFF000000u; });
      return true;
    case SPA_VIDEO_FORMAT_RGBA:
    case SPA_VIDEO_FORMAT_RGBx: {
      const std::uint32_t alfa = f == SPA_VIDEO_FORMAT_RGBx ? 0xFF000000u : 0;
      tiapPiksel(s, d, w, [alfa](auto v) {
        // A word reads 0xAABBGGRR: green and alpha stay, red moves up to bits 16 to 23, and blue
        // moves down to the low byte. So bytes R 11 G 22 B 33 A 44 become 33 22 11 44. RGBx also
        // gets alpha 0xFF, while RGBA keeps its own.
        return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu) | alfa;
      });
      return true;
    }
    case SPA_VIDEO_FORMAT_ARGB:
    case SPA_VIDEO_FORMAT_ABGR:
      for (int i = 0; i < w; ++i) {
        const std::uint8_t* p = s + i * 4;
        std::uint8_t* q = d + i * 4;
        const bool argb = f == SPA_VIDEO_FORMAT_ARGB;
        // ARGB bytes are A R G B and ABGR bytes are A B G R; both are rearranged byte by byte into
        // B G R A.
        q[0] = argb ? p[3] : p[1];
        q[1] = p[2];
        q[2] = argb ? p[1] : p[3];
        q[3] = p[0];
      }
      return true;
    default:
      return false;
  }
}

// Whether `w` × `h` pixels at `offset` with `stride` lie inside `panjang` bytes.
bool muat(std::uint64_t panjang, std::uint64_t offset, std::int64_t stride, int w, int h) {
  // A stride shorter than a row, a negative one included, never fits.
  if (w <= 0 || h <= 0 || stride < static_cast<std::int64_t>(w) * 4) return false;
  const std::uint64_t perlu =
      offset + static_cast<std::uint64_t>(stride) * (h - 1) + static_cast<std::uint64_t>(w) * 4;
  return perlu <= panjang;
}

// Pod helpers: the builder's function API (its variadic macros rely on C compound literals).
void propId(spa_pod_builder* b, std::uint32_t kunci, std::uint32_t id) {
  spa_pod_builder_prop(b, kunci, 0);
  spa_pod_builder_id(b, id);
}
void propInt(spa_pod_builder* b, std::uint32_t kunci, std::int32_t v) {
  spa_pod_builder_prop(b, kunci, 0);
  spa_pod_builder_int(b, v);
}
void propRentangInt(spa_pod_builder* b, std::uint32_t kunci, std::int32_t awal, std::int32_t min,
                    std::int32_t maks) {
  spa_pod_frame f;
  spa_pod_builder_prop(b, kunci, 0);
  spa_pod_builder_push_choice(b, &f, SPA_CHOICE_Range, 0);
  spa_pod_builder_int(b, awal);
  spa_pod_builder_int(b, min);
  spa_pod_builder_int(b, maks);
  spa_pod_builder_pop(b, &f);
}

const spa_pod* paramMeta(spa_pod_builder* b, std::uint32_t jenis, std::int32_t awal,
                         std::int32_t min, std::int32_t maks) {
  spa_pod_frame f;
  spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
  propId(b, SPA_PARAM_META_type, jenis);
  // Equal bounds give a fixed size rather than a range.
  if (awal == min && min == maks) {
    propInt(b, SPA_PARAM_META_size, awal);
  } else {
    propRentangInt(b, SPA_PARAM_META_size, awal, min, maks);
  }
  return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

// The formats asked for: the four 32-bit RGB orders, any size, any rate.
const spa_pod* paramFormat(spa_pod_builder* b) {
  spa_pod_frame f, c;
  spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  propId(b, SPA_FORMAT_mediaType, SPA_MEDIA_TYPE_video);
  propId(b, SPA_FORMAT_mediaSubtype, SPA_MEDIA_SUBTYPE_raw);
  spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_format, 0);
  spa_pod_builder_push_choice(b, &c, SPA_CHOICE_Enum, 0);
  // The first value of an Enum choice is its default, so BGRx is listed once as the default and
  // again as an option.
  for (std::uint32_t v : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                          SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA}) {
    spa_pod_builder_id(b, v);
  }
  spa_pod_builder_pop(b, &c);
  spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_size, 0);
  spa_pod_builder_push_choice(b, &c, SPA_CHOICE_Range, 0);
  // Range choices list default, minimum and maximum. Sizes default to 1280 × 720 and run from 1 ×
  // 1 up to kSisiMaks per side; the rate defaults to 30 and runs from 0 to 1000.
  spa_pod_builder_rectangle(b, 1280, 720);
  spa_pod_builder_rectangle(b, 1, 1);
  spa_pod_builder_rectangle(b, kSisiMaks, kSisiMaks);
  spa_pod_builder_pop(b, &c);
  spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_framerate, 0);
  spa_pod_builder_push_choice(b, &c, SPA_CHOICE_Range, 0);
  spa_pod_builder_fraction(b, 30, 1);
  spa_pod_builder_fraction(b, 0, 1);
  spa_pod_builder_fraction(b, 1000, 1);
  spa_pod_builder_pop(b, &c);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

}  // namespace

struct AliranPipeWire::Isi {
  PengaturanAliranPipeWire atur;
  pw_thread_loop* loop = nullptr;
  pw_context* ctx = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook dengarCore{}, dengarStream{};
  // Hooks are removed on destruction only when they were added.
  bool adaDengarCore = false, adaDengarStream = false;

  // PipeWire's thread (or under the loop lock).
  bool formatSiap = false;
  bool adaBuffer = false;  // buffers in memory we can read arrived for the agreed format
  std::uint32_t format = SPA_VIDEO_FORMAT_UNKNOWN;
  int lebarPw = 0, tinggiPw = 0;
  // kerja is the conversion target. It is swapped with gambar once a picture is complete, so mu is
  // held only for the swap.
  std::vector<std::uint8_t> kerja;

  mutable std::mutex mu;  // guards what follows
  int lebar = 0, tinggi = 0;
  std::vector<std::uint8_t> gambar;
  bool siap = false;      // gambar holds a picture of lebar × tinggi
  bool baru = false;      // a picture not taken yet
  bool semuaUbah = true;  // the whole picture changed since the last take (or size set)
  std::vector<KotakAsli> kotor;
  std::optional<KursorPipeWire> kursor;
  std::optional<std::string> putus;

  // The notifier has its own mutex, apart from mu, so it may call ambilUbah or kursor, which take
  // mu. pemberitahu also takes it, so it cannot replace a notifier that is running.
  std::mutex muBeri;  // guards beri, held while it runs
  std::function<void()> beri;

  // Added to on the PipeWire thread and read without a lock by jumlahGambar and jumlahBukanGambar.
  std::atomic<std::uint64_t> jumlahGambar{0}, jumlahBukan{0};
  std::atomic<bool> adaJam{false};
  clockid_t jam{};

  ~Isi() {
    // Holding the loop lock keeps callbacks from running while hooks are removed and the stream
    // and core are torn down.
    if (loop) pw_thread_loop_lock(loop);
    if (stream) {
      if (adaDengarStream) spa_hook_remove(&dengarStream);
      pw_stream_destroy(stream);
    }
    if (core) {
      if (adaDengarCore) spa_hook_remove(&dengarCore);
      pw_core_disconnect(core);
    }
    if (loop) {
      pw_thread_loop_unlock(loop);
      // The loop is stopped only after unlocking, since stopping waits for its thread; the context
      // goes next and the loop last.
      pw_thread_loop_stop(loop);
    }
    if (ctx) pw_context_destroy(ctx);
    if (loop) pw_thread_loop_destroy(loop);
  }

  // The CPU clock of PipeWire's own thread; a callback run on another thread (a stream paused
  // and resumed from the caller's) does not take it.
  void catatJam() {
    // The clock id is taken once. The acquire load pairs with the store made after jam is written,
    // so waktuCpu reads a complete id.
    if (adaJam.load(std::memory_order_acquire)) return;
    if (loop == nullptr || !pw_thread_loop_in_thread(loop)) return;
    if (pthread_getcpuclockid(pthread_self(), &jam) == 0) adaJam.store(true);
  }

  void beritahu() {
    std::lock_guard l(muBeri);
    if (beri) beri();
  }

  // Ends the stream with `alasan` (the first reason stays), wakes buka and the notifier.
  void akhiri(const std::string& alasan) {
    {
      std::lock_guard l(mu);
      // A second end neither overwrites the reason nor logs or notifies again.
      if (putus) return;
      putus = alasan;
    }
    catatf("aliran layar PipeWire berhenti: %s", alasan);
    // Wakes buka's timed wait on the loop, if it is waiting.
    pw_thread_loop_signal(loop, false);
    beritahu();
  }

  static void padaGalatCore(void* data, std::uint32_t id, int seq, int res, const char* pesan) {
    (void)seq;
    auto* isi = static_cast<Isi*>(data);
    // Errors about objects other than the core are ignored.
    if (id != PW_ID_CORE) return;
    // Only a lost connection is final; other errors are about one request.
    if (res == -EPIPE) {
      isi->akhiri("sambungan ke PipeWire terputus");
    } else {
      catatf("PipeWire galat: %s", pesan ? pesan : std::strerror(-res));
    }
  }

  static void padaKeadaan(void* data, pw_stream_state lama, pw_stream_state kini,
                          const char* galat) {
    (void)lama;
    auto* isi = static_cast<Isi*>(data);
    isi->catatJam();
    switch (kini) {
      case PW_STREAM_STATE_ERROR:
        isi->akhiri(std::string("aliran layar PipeWire galat: ") +
                    (galat ? galat : "tanpa keterangan"));
        break;
      case PW_STREAM_STATE_UNCONNECTED:
        // Reconnection is turned off in buka, so an unconnected state means the source went away,
        // and the stream ends.
        isi->akhiri("aliran layar PipeWire terputus: sumber layar hilang");
        break;
      default:
        break;
    }
  }

  static void padaParam(void* data, std::uint32_t id, const spa_pod* param) {
    auto* isi = static_cast<Isi*>(data);
    isi->catatJam();
    // Only an agreed format matters here; a null param is ignored.
    if (id != SPA_PARAM_Format || param == nullptr) return;
    std::uint32_t jenis = 0, subjenis = 0;
    spa_video_info_raw info{};
    // Anything but raw video in one of the four accepted orders, with sides from 1 to kSisiMaks,
    // fails the stream.
    if (spa_format_parse(param, &jenis, &subjenis) < 0 || jenis != SPA_MEDIA_TYPE_video ||
        subjenis != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0 ||
        !formatDidukung(info.format) || info.size.width == 0 || info.size.height == 0 ||
        info.size.width > kSisiMaks || info.size.height > kSisiMaks) {
      pw_stream_set_error(isi->stream, -EINVAL, "format gambar tidak didukung");
      isi->akhiri("format gambar PipeWire tidak didukung");
      return;
    }
    const int w = static_cast<int>(info.size.width), h = static_cast<int>(info.size.height);
    isi->format = info.format;

    // Only shared memory (MemFd / MemPtr) is asked for: the picture is read by the CPU, and no
    // DMA-BUF modifier is offered in the format. With a source that can give nothing but DMA-BUF
    // no buffers ever come, and buka() says so.
    std::uint8_t ruang[1024];
    spa_pod_builder b;
    spa_pod_builder_init(&b, ruang, sizeof ruang);
    const spa_pod* p[4];
    spa_pod_frame f;
    spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    // 8 buffers by default and 2 to 16 accepted, each as mapped memory or a memfd.
    propRentangInt(&b, SPA_PARAM_BUFFERS_buffers, 8, 2, 16);
    spa_pod_frame c;
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(&b, &c, SPA_CHOICE_Flags, 0);
    spa_pod_builder_int(&b, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
    spa_pod_builder_pop(&b, &c);
    p[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &f));
    p[1] = paramMeta(&b, SPA_META_Header, sizeof(spa_meta_header), sizeof(spa_meta_header),
                     sizeof(spa_meta_header));
    // Damage room defaults to 16 regions and ranges from 1 up to kDamageMaks. Cursor room defaults
    // to a 64 × 64 bitmap and goes up to kKursorMaks per side.
    p[2] = paramMeta(&b, SPA_META_VideoDamage, sizeof(spa_meta_region) * 16,
                     sizeof(spa_meta_region), sizeof(spa_meta_region) * kDamageMaks);
    p[3] = paramMeta(&b, SPA_META_Cursor, ukuranMetaKursor(64, 64), ukuranMetaKursor(1, 1),
                     ukuranMetaKursor(kKursorMaks, kKursorMaks));
    pw_stream_update_params(isi->stream, p, 4);

    bool ubahUkuran = false;
    {
      std::lock_guard l(isi->mu);
      if (w != isi->lebar || h != isi->tinggi) {
        // Only a size change after an earlier format is reported through the notifier, not the
        // first format. Either way the old picture and damage are dropped, and the whole next
        // picture counts as changed.
        ubahUkuran = isi->formatSiap;
        isi->lebar = w;
        isi->tinggi = h;
        isi->gambar.clear();
        isi->siap = isi->baru = false;
        isi->semuaUbah = true;
        isi->kotor.clear();
      }
    }
    isi->lebarPw = w;
    isi->tinggiPw = h;
    isi->formatSiap = true;
    // Wakes buka, which waits for this flag.
    pw_thread_loop_signal(isi->loop, false);
    if (ubahUkuran) {
      catatf("aliran layar PipeWire berganti ukuran: %dx%d", w, h);
      isi->beritahu();
    }
  }

  static void padaBuffer(void* data, pw_buffer* b) {
    auto* isi = static_cast<Isi*>(data);
    const spa_buffer* sb = b->buffer;
    // Only the first data block is read. When it is not mapped shared memory, this code cannot
    // read the stream's pictures, so the stream ends.
    if (sb->n_datas < 1 || sb->datas[0].data == nullptr ||
        (sb->datas[0].type != SPA_DATA_MemPtr && sb->datas[0].type != SPA_DATA_MemFd)) {
      isi->akhiri(kTeksDmaBuf);
      return;
    }
    // Together with formatSiap, this lets buka return.
    isi->adaBuffer = true;
    pw_thread_loop_signal(isi->loop, false);
  }

  // Whether buffer `sb` holds a whole picture of the agreed size in a memory we can read.
  bool gambarSah(const spa_buffer* sb) const {
    if (!formatSiap || sb->n_datas < 1) return false;
    const spa_data& d = sb->datas[0];
    if (d.chunk == nullptr || d.data == nullptr ||
        (d.type != SPA_DATA_MemPtr && d.type != SPA_DATA_MemFd)) {
      return false;
    }
    // Empty chunks, corrupted chunks and buffers whose header is marked corrupted are not
    // pictures.
    if (d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) return false;
    const auto* h = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(sb, SPA_META_Header, sizeof(spa_meta_header)));
    if (h && (h->flags & SPA_META_HEADER_FLAG_CORRUPTED)) return false;
    // A stride of 0 means rows are packed, so a 1920-wide picture has 7680 bytes per row. The
    // picture must fit both the mapped block from the chunk's offset and the chunk's own size.
    const std::int64_t stride = d.chunk->stride != 0 ? d.chunk->stride : lebarPw * 4;
    return muat(d.maxsize, d.chunk->offset, stride, lebarPw, tinggiPw) &&
           muat(d.chunk->size, 0, stride, lebarPw, tinggiPw);
  }

  // Adds the buffer's damage (clipped) to `ke`; false when it carries none to trust.
  bool kumpulDamage(const spa_buffer* sb, std::vector<KotakAsli>& ke) const {
    const spa_meta* m = spa_buffer_find_meta(sb, SPA_META_VideoDamage);
    if (m == nullptr || m->data == nullptr) return false;
    const auto* r = static_cast<const spa_meta_region*>(m->data);
    const std::size_t n = m->size / sizeof(spa_meta_region);
    bool ada = false;
    // Reading stops at the first invalid region. Each valid region is clipped to the picture, so x
    // -10 with width 30 becomes x 0 with width 20. A region that clips to nothing adds no
    // rectangle but still counts as damage given.
    for (std::size_t i = 0; i < n && spa_meta_region_is_valid(&r[i]); ++i) {
      const std::int64_t x0 = std::max<std::int64_t>(r[i].region.position.x, 0);
      const std::int64_t y0 = std::max<std::int64_t>(r[i].region.position.y, 0);
      const std::int64_t x1 = std::min<std::int64_t>(
          std::int64_t{r[i].region.position.x} + r[i].region.size.width, lebarPw);
      const std::int64_t y1 = std::min<std::int64_t>(
          std::int64_t{r[i].region.position.y} + r[i].region.size.height, tinggiPw);
      ada = true;
      if (x1 <= x0 || y1 <= y0) continue;
      ke.push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                    static_cast<int>(y1 - y0)});
    }
    // False when no valid region came; the caller takes that to mean the whole picture changed.
    return ada;
  }

  // Takes the cursor metadata of `sb`; true when the cursor changed.
  bool bacaKursor(const spa_buffer* sb) {
    const spa_meta* m = spa_buffer_find_meta(sb, SPA_META_Cursor);
    if (m == nullptr || m->data == nullptr || m->size < sizeof(spa_meta_cursor)) return false;
    const auto* mc = static_cast<const spa_meta_cursor*>(m->data);
    if (!spa_meta_cursor_is_valid(mc)) return false;
    KursorPipeWire k;
    {
      // Starting from the stored cursor keeps the last shape when this buffer brings only a
      // position.
      std::lock_guard l(mu);
      if (kursor) k = *kursor;
    }
    const KursorPipeWire lama = k;
    k.x = mc->position.x;
    k.y = mc->position.y;
    bool bentukBaru = false;
    if (mc->bitmap_offset >= sizeof(spa_meta_cursor) &&
        std::uint64_t{mc->bitmap_offset} + sizeof(spa_meta_bitmap) <= m->size) {
      const auto* bm = reinterpret_cast<const spa_meta_bitmap*>(
          static_cast<const std::uint8_t*>(m->data) + mc->bitmap_offset);
      const std::uint64_t sisa = m->size - mc->bitmap_offset;
      // Sides are capped before use. A bitmap wider or taller than kKursorMaks, or one not lying
      // inside the metadata, is not taken.
      const int w = static_cast<int>(std::min<std::uint32_t>(bm->size.width, kSisiMaks));
      const int h = static_cast<int>(std::min<std::uint32_t>(bm->size.height, kSisiMaks));
      // An empty bitmap hides the cursor; compositors send it with format 0 too. A bitmap with
      // a size but format 0 carries no new shape.
      if (w == 0 || h == 0 || bm->offset == 0) {
        k.terlihat = false;
      } else if (bm->format != 0) {
        const std::int64_t stride = bm->stride != 0 ? bm->stride : std::int64_t{w} * 4;
        auto bentuk = std::make_shared<BentukKursorPipeWire>();
        bentuk->lebar = w;
        bentuk->tinggi = h;
        bentuk->hotX = mc->hotspot.x;
        bentuk->hotY = mc->hotspot.y;
        bentuk->bgra.resize(static_cast<std::size_t>(w) * h * 4);
        bool baik = w <= kKursorMaks && h <= kKursorMaks && muat(sisa, bm->offset, stride, w, h);
        const auto* asal = reinterpret_cast<const std::uint8_t*>(bm) + bm->offset;
        for (int y = 0; baik && y < h; ++y) {
          baik = barisKeBgra(asal + stride * y, bentuk->bgra.data() + std::size_t{4} * w * y, w,
                             bm->format);
        }
        if (baik) {
          k.bentuk = std::move(bentuk);
          // nomorBentuk rises with each new shape, so a reader can tell a new shape from the one
          // it already has.
          k.nomorBentuk++;
          k.terlihat = true;
          bentukBaru = true;
        }
      }
    }
    const bool ubah = bentukBaru || k.x != lama.x || k.y != lama.y || k.terlihat != lama.terlihat;
    std::lock_guard l(mu);
    const bool pertama = !kursor;
    kursor = std::move(k);
    // The first cursor ever read always counts as a change.
    return ubah || pertama;
  }

  static void padaProses(void* data) {
    auto* isi = static_cast<Isi*>(data);
    isi->catatJam();
    pw_stream* s = isi->stream;
    pw_buffer* terbaru = nullptr;
    bool semua = false, kursorUbah = false;
    std::vector<KotakAsli> dmg;
    // Drain: only the newest picture is converted; older ones only add their damage.
    while (pw_buffer* b = pw_stream_dequeue_buffer(s)) {
      // Cursor metadata is read from every buffer, whether or not it holds a valid picture.
      kursorUbah |= isi->bacaKursor(b->buffer);
      if (!isi->gambarSah(b->buffer)) {
        isi->jumlahBukan.fetch_add(1);
        // Unusable buffers go back at once and are counted in jumlahBukan.
        pw_stream_queue_buffer(s, b);
        continue;
      }
      // The damage of every valid buffer is kept, since the pictures skipped in favour of the
      // newest changed the screen too. One valid buffer without damage makes the whole picture
      // count as changed.
      if (!isi->kumpulDamage(b->buffer, dmg)) semua = true;
      // The previous newest buffer goes back to the stream, so draining holds at most one buffer.
      if (terbaru) pw_stream_queue_buffer(s, terbaru);
      terbaru = b;
    }
    if (terbaru == nullptr) {
      // When only the cursor changed, the notifier is told and the stored picture stays.
      if (kursorUbah) isi->beritahu();
      return;
    }
    const int w = isi->lebarPw, h = isi->tinggiPw;
    const spa_data& d = terbaru->buffer->datas[0];
    const std::int64_t stride = d.chunk->stride != 0 ? d.chunk->stride : std::int64_t{w} * 4;
    const auto* asal = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
    isi->kerja.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      // The result is not checked, since padaParam accepts only formats that barisKeBgra converts.
      barisKeBgra(asal + stride * y, isi->kerja.data() + std::size_t{4} * w * y, w, isi->format);
    }
    // The buffer is converted outside mu. Swapping afterwards keeps the lock short and reuses the
    // old picture's memory for the next conversion.
    pw_stream_queue_buffer(s, terbaru);
    {
      std::lock_guard l(isi->mu);
      isi->gambar.swap(isi->kerja);
      isi->siap = isi->baru = true;
      if (semua) {
        isi->semuaUbah = true;
        // After a whole-picture change the rectangles carry nothing more. While semuaUbah stays
        // set, new rectangles are not collected either.
        isi->kotor.clear();
      } else if (!isi->semuaUbah) {
        isi->kotor.insert(isi->kotor.end(), dmg.begin(), dmg.end());
        // More than kKotakMaks rectangles collapse into their bounding box, so (0,0,10,10) and
        // (50,20,5,5) give (0,0,55,25).
        if (isi->kotor.size() > kKotakMaks) {
          KotakAsli u = isi->kotor.front();
          for (const KotakAsli& k : isi->kotor) {
            const int x1 = std::max(u.x + u.w, k.x + k.w), y1 = std::max(u.y + u.h, k.y + k.h);
            u.x = std::min(u.x, k.x);
            u.y = std::min(u.y, k.y);
            u.w = x1 - u.x;
            u.h = y1 - u.y;
          }
          isi->kotor.assign(1, u);
        }
      }
    }
    isi->jumlahGambar.fetch_add(1);
    isi->beritahu();
  }
};

AliranPipeWire::AliranPipeWire(std::unique_ptr<Isi> isi) : isi_(std::move(isi)) {}

AliranPipeWire::~AliranPipeWire() = default;

Hasil<std::unique_ptr<AliranPipeWire>> AliranPipeWire::buka(int fd, std::uint32_t node,
                                                            PengaturanAliranPipeWire atur) {
  static std::once_flag sekali;
  // pw_init runs once per process, whichever thread opens the first stream.
  std::call_once(sekali, [] { pw_init(nullptr, nullptr); });

  auto isi = std::make_unique<Isi>();
  isi->atur = atur;
  isi->loop = pw_thread_loop_new("kavra-pipewire", nullptr);
  if (isi->loop) isi->ctx = pw_context_new(pw_thread_loop_get_loop(isi->loop), nullptr, 0);
  if (isi->ctx == nullptr || pw_thread_loop_start(isi->loop) < 0) {
    // The descriptor is closed on this failure, and the partly built Isi frees the loop or context
    // it got.
    close(fd);
    return gagal("PipeWire tidak bisa dimulai: " + std::string(std::strerror(errno)));
  }

  // The event tables are shared by all streams; each stream's Isi is passed as the data pointer.
  static const pw_core_events dengarCore = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = &Isi::padaGalatCore;
    return e;
  }();
  static const pw_stream_events dengarStream = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &Isi::padaKeadaan;
    e.param_changed = &Isi::padaParam;
    e.process = &Isi::padaProses;
    e.add_buffer = &Isi::padaBuffer;
    return e;
  }();

  // The loop thread is already running, so the setup happens under its lock.
  pw_thread_loop_lock(isi->loop);
  isi->core = pw_context_connect_fd(isi->ctx, fd, nullptr, 0);
  if (isi->core == nullptr) {
    const int e = errno;
    pw_thread_loop_unlock(isi->loop);
    // Whether PipeWire closed it depends on how far it got.
    if (fcntl(fd, F_GETFD) != -1) close(fd);
    return gagal("tidak bisa tersambung ke PipeWire: " + std::string(std::strerror(e)));
  }
  pw_core_add_listener(isi->core, &isi->dengarCore, &dengarCore, isi.get());
  isi->adaDengarCore = true;

  isi->stream = pw_stream_new(isi->core, "kavra-layar",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  // Taken right after pw_stream_new, so a null stream reports that call's errno.
  int res = -errno;
  if (isi->stream) {
    pw_stream_add_listener(isi->stream, &isi->dengarStream, &dengarStream, isi.get());
    isi->adaDengarStream = true;
    std::uint8_t ruang[1024];
    spa_pod_builder b;
    spa_pod_builder_init(&b, ruang, sizeof ruang);
    const spa_pod* p[1] = {paramFormat(&b)};
    // Not reconnected elsewhere when the screen's node goes: that ends the stream.
    res = pw_stream_connect(
        isi->stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_DONT_RECONNECT),
        p, 1);
  }
  if (res < 0) {
    pw_thread_loop_unlock(isi->loop);
    // Isi's destructor removes the hooks and destroys the stream, core, context and loop.
    return gagal("aliran layar PipeWire tidak bisa dibuat: " + std::string(std::strerror(-res)));
  }

  timespec batas{};
  // Sets an absolute deadline atur.batasFormat from now. Each signal from padaParam, padaBuffer or
  // akhiri rechecks the loop condition.
  pw_thread_loop_get_time(
      isi->loop, &batas,
      std::chrono::duration_cast<std::chrono::nanoseconds>(atur.batasFormat).count());
  auto berakhir = [&] {
    std::lock_guard l(isi->mu);
    return isi->putus;
  };
  while (!(isi->formatSiap && isi->adaBuffer) && !berakhir()) {
    // A nonzero answer means the deadline passed.
    if (pw_thread_loop_timed_wait_full(isi->loop, &batas) != 0) break;
  }
  // Both flags are read while still holding the loop lock, since they are written on the loop
  // thread.
  const bool format = isi->formatSiap, buffer = isi->adaBuffer;
  pw_thread_loop_unlock(isi->loop);
  // An end reason wins over a timeout.
  if (auto alasan = berakhir()) {
    // The session manager may drop a stream whose buffers could not be agreed.
    if (format && !buffer) return gagal(std::string(kTeksDmaBuf) + ": " + *alasan);
    return gagal(*alasan);
  }
  if (!format) {
    return gagal(susunTeks("aliran layar PipeWire tidak menyepakati format dalam %d ms",
                           static_cast<long long>(atur.batasFormat.count())));
  }
  if (!buffer) {
    // Buffer negotiation fails on the daemon's side without telling the stream.
    return gagal(susunTeks("%s: tidak ada buffer dalam %d ms", kTeksDmaBuf,
                           static_cast<long long>(atur.batasFormat.count())));
  }
  return std::unique_ptr<AliranPipeWire>(new AliranPipeWire(std::move(isi)));
}

void AliranPipeWire::ukuran(int& lebar, int& tinggi) const {
  std::lock_guard l(isi_->mu);
  lebar = isi_->lebar;
  tinggi = isi_->tinggi;
}

int AliranPipeWire::ambilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                              std::vector<KotakAsli>& ubah) {
  ubah.clear();
  Isi& i = *isi_;
  std::lock_guard l(i.mu);
  // Answers -1 in four cases: the stream ended, no picture has come, the size asked for is not the
  // current one, or the destination is smaller than lebar × tinggi × 4 bytes.
  if (i.putus || !i.siap || lebar != i.lebar || tinggi != i.tinggi ||
      tujuan.size() < static_cast<std::size_t>(lebar) * tinggi * 4) {
    return -1;
  }
  // Answers 0 when no picture has arrived since the last take, leaving tujuan untouched.
  if (!i.baru) return 0;
  const std::size_t pitch = static_cast<std::size_t>(lebar) * 4;
  if (!sebagian || i.semuaUbah) {
    std::memcpy(tujuan.data(), i.gambar.data(), pitch * tinggi);
    ubah.push_back({0, 0, lebar, tinggi});
  } else {
    // A partial take copies only the dirty rectangles, so tujuan must still hold the previous
    // picture of this size, packed at lebar × 4 bytes per row. For a rectangle (2,1,3,2) with
    // lebar 10, rows 1 and 2 copy 12 bytes each, at offsets 48 and 88.
    for (const KotakAsli& k : i.kotor) {
      for (int y = k.y; y < k.y + k.h; ++y) {
        const std::size_t o = pitch * y + std::size_t{4} * k.x;
        std::memcpy(tujuan.data() + o, i.gambar.data() + o, std::size_t{4} * k.w);
      }
    }
    ubah = i.kotor;
  }
  // The take consumes the picture and its damage, so the next answer of 1 needs a new picture.
  i.baru = false;
  i.semuaUbah = false;
  i.kotor.clear();
  return 1;
}

void AliranPipeWire::pemberitahu(std::function<void()> f) {
  // Waits for a running notifier to finish, so once this returns the old notifier is not called
  // again.
  std::lock_guard l(isi_->muBeri);
  isi_->beri = std::move(f);
}

std::optional<KursorPipeWire> AliranPipeWire::kursor() const {
  std::lock_guard l(isi_->mu);
  return isi_->kursor;
}

std::optional<std::string> AliranPipeWire::putus() const {
  std::lock_guard l(isi_->mu);
  return isi_->putus;
}

void AliranPipeWire::mintaGambar() {
  Isi& i = *isi_;
  // Does nothing without a loop and stream.
  if (!i.loop || !i.stream) return;
  pw_thread_loop_lock(i.loop);
  // A pause and a resume make the compositor start the stream again, with a fresh picture.
  pw_stream_set_active(i.stream, false);
  pw_stream_set_active(i.stream, true);
  pw_thread_loop_unlock(i.loop);
}

// Read without the mutex; both counts are only ever added to.
std::uint64_t AliranPipeWire::jumlahGambar() const { return isi_->jumlahGambar.load(); }
std::uint64_t AliranPipeWire::jumlahBukanGambar() const { return isi_->jumlahBukan.load(); }

std::chrono::nanoseconds AliranPipeWire::waktuCpu() const {
  timespec ts{};
  // Zero until the PipeWire thread has recorded its clock, or when reading the clock fails.
  if (!isi_->adaJam.load(std::memory_order_acquire) || clock_gettime(isi_->jam, &ts) != 0) {
    return {};
  }
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace kavra
