/*
 * Opens its own XCB connection and covers the whole first screen with one black, override-redirect
 * window, so pixels drawn there and input aimed anywhere on the screen both land on this client.
 * The drawing calls (gambar, isi) end with sinkron, so the screen is updated when they return.
 * tunggu drains the event queue into KejadianUji records, looking up the keysym of each key event
 * as it arrives. The query calls (layar, kunciDitahan, tombolDitahan, keysymDari) each make one or
 * more blocking round trips. If the connection fails, c_ stays null, siap() is false and
 * lebar/tinggi return 0.
 */
#include "klien_uji.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "xvfb_uji.h"

namespace kavra {
namespace {

// Deleter for XCB replies and events, which are malloc'd and must be released with free.
template <class T>
struct Bebas {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Milik = std::unique_ptr<T, Bebas<T>>;

// Only these kinds of events are delivered to the window; tunggu decodes five of them and skips
// the rest.
constexpr std::uint32_t kMaskKejadian =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

KlienUji::KlienUji(const std::string& tampilan) {
  int nomor = 0;
  xcb_connection_t* c = xcb_connect(tampilan.c_str(), &nomor);
  // On failure c_ is left null, so siap() reports the failure and the destructor does not
  // disconnect twice.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  c_ = c;
  layar_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  jendela_ = xcb_generate_id(c_);
  // Values must follow the ascending bit order of the mask: back pixel black, override-redirect on
  // (no window manager handling), then the event mask.
  const std::uint32_t nilai[] = {0x000000, 1, kMaskKejadian};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, jendela_, layar_->root, 0, 0, layar_->width_in_pixels,
                    layar_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, layar_->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, nilai);
  gc_ = xcb_generate_id(c_);
  xcb_create_gc(c_, gc_, jendela_, 0, nullptr);
  xcb_map_window(c_, jendela_);
  // A zero limit still makes one pass of the do-while: it flushes the map request and discards the
  // events already queued.
  tunggu([](const KejadianUji&) { return false; }, std::chrono::milliseconds(0));
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, jendela_, XCB_CURRENT_TIME);
  isi(0, 0, lebar(), tinggi(), 0x000000);
}

KlienUji::~KlienUji() {
  if (c_) xcb_disconnect(c_);
}

int KlienUji::lebar() const { return layar_ ? layar_->width_in_pixels : 0; }
int KlienUji::tinggi() const { return layar_ ? layar_->height_in_pixels : 0; }

// A GetInputFocus round trip: replies come back in order, so once this one arrives every earlier
// request has been processed.
void KlienUji::sinkron() {
  Milik<xcb_get_input_focus_reply_t> b(
      xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void KlienUji::gambar(int x, int y, int lebar, int tinggi,
                      const std::vector<std::uint32_t>& piksel) {
  // One band of rows per request keeps each under the core request size.
  const int barisPerBand = std::max(1, 60000 / std::max(1, lebar));
  // With lebar 640, a band holds 60000/640 = 93 rows (238080 bytes); 800 rows take 9 requests, the
  // last one 800 − 8·93 = 56 rows.
  for (int y0 = 0; y0 < tinggi; y0 += barisPerBand) {
    const int n = std::min(barisPerBand, tinggi - y0);
    // The pixels are sent as ZPixmap at depth 24 with 4 bytes each; the source pointer moves down
    // by y0 whole rows.
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, jendela_, gc_, static_cast<std::uint16_t>(lebar),
                  static_cast<std::uint16_t>(n), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y + y0), 0, 24,
                  static_cast<std::uint32_t>(lebar * n * 4),
                  reinterpret_cast<const std::uint8_t*>(piksel.data() + y0 * lebar));
  }
  sinkron();
}

void KlienUji::isi(int x, int y, int lebar, int tinggi, std::uint32_t rgb) {
  // The fill colour lives in the shared GC, so each fill first sets its foreground.
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t r{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(lebar), static_cast<std::uint16_t>(tinggi)};
  xcb_poly_fill_rectangle(c_, jendela_, gc_, 1, &r);
  sinkron();
}

std::vector<KejadianUji> KlienUji::tunggu(const std::function<bool(const KejadianUji&)>& cocok,
                                          std::chrono::milliseconds batas) {
  std::vector<KejadianUji> semua;
  const auto akhir = std::chrono::steady_clock::now() + batas;
  // The do-while makes at least one pass, even when batas is zero.
  do {
    xcb_flush(c_);
    // Each event is freed when its loop pass ends, including the skipped ones.
    while (Milik<xcb_generic_event_t> e{xcb_poll_for_event(c_)}) {
      KejadianUji k;
      // Masking with 0x7f clears the bit that marks SendEvent-generated events, so synthetic
      // events decode like real ones.
      switch (e->response_type & 0x7f) {
        case XCB_MOTION_NOTIFY: {
          auto* m = reinterpret_cast<xcb_motion_notify_event_t*>(e.get());
          k = {KejadianUji::Jenis::Gerak, m->root_x, m->root_y, 0, 0, m->state};
          break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
          auto* b = reinterpret_cast<xcb_button_press_event_t*>(e.get());
          const bool tekan = (e->response_type & 0x7f) == XCB_BUTTON_PRESS;
          k = {tekan ? KejadianUji::Jenis::Tekan : KejadianUji::Jenis::Lepas,
               b->root_x,
               b->root_y,
               b->detail,
               0,
               b->state};
          break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
          auto* t = reinterpret_cast<xcb_key_press_event_t*>(e.get());
          const bool turun = (e->response_type & 0x7f) == XCB_KEY_PRESS;
          k = {turun ? KejadianUji::Jenis::KunciTurun : KejadianUji::Jenis::KunciNaik,
               t->root_x,
               t->root_y,
               t->detail,
               keysymDari(t->detail),
               t->state};
          break;
        }
        default:
          // Events of other kinds are dropped and do not appear in the result.
          continue;
      }
      semua.push_back(k);
      // Events after the matching one stay queued for the next call.
      if (cocok(k)) return semua;
    }
    // A broken connection ends the wait at once instead of spinning until the limit.
    if (xcb_connection_has_error(c_)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < akhir);
  return semua;
}

std::vector<std::uint8_t> KlienUji::layar() {
  std::vector<std::uint8_t> g;
  const int w = lebar(), h = tinggi();
  // The root is read 100 rows per request, e.g. a height of 800 takes 8 GetImage calls. If any of
  // them fails, the result is empty.
  for (int y0 = 0; y0 < h; y0 += 100) {
    const int n = std::min(100, h - y0);
    auto k =
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, layar_->root, 0, static_cast<std::int16_t>(y0),
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(n), ~0u);
    Milik<xcb_get_image_reply_t> b(xcb_get_image_reply(c_, k, nullptr));
    if (!b) return {};
    const std::uint8_t* d = xcb_get_image_data(b.get());
    g.insert(g.end(), d, d + static_cast<std::size_t>(w) * n * 4);
  }
  for (std::size_t i = 3; i < g.size(); i += 4) g[i] = 0xff;
  return g;
}

std::vector<int> KlienUji::kunciDitahan() {
  Milik<xcb_query_keymap_reply_t> b(xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr));
  std::vector<int> kode;
  if (!b) return kode;
  // QueryKeymap returns a 256-bit map in which keycode i is bit i%8 of byte i/8; keycode 38, for
  // example, is bit 6 of byte 4.
  for (int i = 0; i < 256; ++i) {
    if (b->keys[i / 8] & (1 << (i % 8))) kode.push_back(i);
  }
  return kode;
}

std::uint16_t KlienUji::tombolDitahan() {
  const xcb_window_t akar = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  Milik<xcb_query_pointer_reply_t> b(
      xcb_query_pointer_reply(c_, xcb_query_pointer(c_, akar), nullptr));
  if (!b) return 0;
  // Modifier bits in the pointer mask are dropped, leaving only buttons 1 to 5.
  return b->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                    XCB_BUTTON_MASK_5);
}

std::uint32_t KlienUji::keysymDari(int kode) {
  auto k = xcb_get_keyboard_mapping(c_, static_cast<xcb_keycode_t>(kode), 1);
  Milik<xcb_get_keyboard_mapping_reply_t> b(xcb_get_keyboard_mapping_reply(c_, k, nullptr));
  // The first keysym of the mapping is the unshifted one. 0 means there was no reply or the
  // keycode has no keysyms.
  if (!b || xcb_get_keyboard_mapping_keysyms_length(b.get()) < 1) return 0;
  return xcb_get_keyboard_mapping_keysyms(b.get())[0];
}

int KlienUji::kodeDari(std::uint32_t keysym) {
  const xcb_setup_t* s = xcb_get_setup(c_);
  // One round trip per keycode; the lowest keycode with a match wins, and 0 is returned when none
  // matches.
  for (int kode = s->min_keycode; kode <= s->max_keycode; ++kode) {
    if (keysymDari(kode) == keysym) return kode;
  }
  return 0;
}

void KlienUji::aturKeysym(int kode, std::uint32_t keysym) {
  xcb_change_keyboard_mapping(c_, 1, static_cast<xcb_keycode_t>(kode), 1, &keysym);
  // The round trip makes sure the new mapping is in place before later lookups.
  sinkron();
}

std::unique_ptr<KlienUji> bukaKlienUji(std::string& tampilan) {
  tampilan = tampilanUji();
  // No display gives null without a failure, so callers can skip.
  if (tampilan.empty()) return nullptr;
  auto klien = std::make_unique<KlienUji>(tampilan);
  if (!klien->siap()) {
    // A non-fatal failure: the calling test still has to stop on the null result.
    ADD_FAILURE() << "cannot connect an X client to " << tampilan;
    return nullptr;
  }
  return klien;
}

}  // namespace kavra
