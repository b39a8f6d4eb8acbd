#include "platform/x11/suntik_x11.h"

#include <algorithm>
#include <cstdlib>

#include <xcb/xtest.h>

#include "platform/peta_kunci.h"
#include "platform/peta_kunci_linux.h"
#include "platform/x11/sambungan_x11.h"

namespace kavra {
namespace {

struct ModifierX11 {
  std::uint64_t bit;
  std::uint32_t keysym;
};
// The mask bits as a Linux host types them: the wire's Ctrl (Perintah) is Control, the wire's
// Windows key (Kontrol) is Super.
constexpr std::array<ModifierX11, 4> kModifier = {{
    {kModShift, 0xffe1},     // Shift_L
    {kModPerintah, 0xffe3},  // Control_L
    {kModOpsi, 0xffe9},      // Alt_L
    {kModKontrol, 0xffeb},   // Super_L
}};

int indeksModifier(std::uint64_t bit) {
  for (std::size_t i = 0; i < kModifier.size(); ++i) {
    if (kModifier[i].bit == bit) return static_cast<int>(i);
  }
  return -1;
}

std::uint8_t tombolX(TombolAsli t) {
  switch (t) {
    case TombolAsli::Tengah:
      return 2;
    case TombolAsli::Kanan:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

SuntikX11::SuntikX11(xcb_connection_t* c, xcb_window_t akar, int rodaMaks)
    : c_(c), akar_(akar), rodaMaks_(rodaMaks) {
  const xcb_setup_t* s = xcb_get_setup(c_);
  kodeMin_ = s->min_keycode;
  kodeMaks_ = s->max_keycode;
  bacaPeta();
}

SuntikX11::~SuntikX11() {
  std::lock_guard l(mu_);
  for (auto [wire, kode] : ditekan_) kirim(XCB_KEY_RELEASE, kode);
  aturMask(0);
  for (const Cadangan& k : cadangan_) {
    const std::uint32_t kosong = 0;
    xcb_change_keyboard_mapping(c_, 1, k.kode, 1, &kosong);
  }
  // Waits until the server has handled all of it, so nothing is lost when the connection closes
  // right after.
  Balasan<xcb_get_input_focus_reply_t> b(
      xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void SuntikX11::bacaPeta() {
  const int n = kodeMaks_ - kodeMin_ + 1;
  auto k = xcb_get_keyboard_mapping(c_, kodeMin_, static_cast<std::uint8_t>(n));
  Balasan<xcb_get_keyboard_mapping_reply_t> b(xcb_get_keyboard_mapping_reply(c_, k, nullptr));
  if (!b) return;
  perKode_ = b->keysyms_per_keycode;
  const xcb_keysym_t* ks = xcb_get_keyboard_mapping_keysyms(b.get());
  const int len = xcb_get_keyboard_mapping_keysyms_length(b.get());
  peta_.assign(ks, ks + len);
  peta_.resize(static_cast<std::size_t>(n) * perKode_, 0);
  // A spare binding the server no longer holds is forgotten.
  std::erase_if(cadangan_, [&](const Cadangan& c) {
    return peta_[static_cast<std::size_t>(c.kode - kodeMin_) * perKode_] != c.keysym;
  });
}

// Picks up keymap changes announced to this connection.
void SuntikX11::periksaKejadian() {
  bool berubah = false;
  while (Balasan<xcb_generic_event_t> e{xcb_poll_for_event(c_)}) {
    if ((e->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
      auto* m = reinterpret_cast<xcb_mapping_notify_event_t*>(e.get());
      berubah = berubah || m->request == XCB_MAPPING_KEYBOARD;
    }
  }
  if (berubah) bacaPeta();
}

// The keycode whose unshifted symbol is `keysym`, or a spare keycode bound to it; 0 when the
// keymap has no room.
std::uint8_t SuntikX11::kodeUntuk(std::uint32_t keysym) {
  if (perKode_ > 0) {
    for (std::size_t i = 0; i * perKode_ < peta_.size(); ++i) {
      if (peta_[i * perKode_] == keysym) return static_cast<std::uint8_t>(kodeMin_ + i);
    }
  }
  return kodeCadangan(keysym);
}

std::uint8_t SuntikX11::kodeCadangan(std::uint32_t keysym) {
  if (perKode_ <= 0) return 0;
  const auto ditahan = [&](std::uint8_t kode) {
    for (auto [w, k] : ditekan_) {
      if (k == kode) return true;
    }
    return false;
  };
  std::uint8_t kode = 0;
  for (std::size_t i = 0; i * perKode_ < peta_.size() && !kode; ++i) {
    const auto awal = peta_.begin() + static_cast<std::ptrdiff_t>(i * perKode_);
    const auto k = static_cast<std::uint8_t>(kodeMin_ + i);
    if (std::all_of(awal, awal + perKode_, [](std::uint32_t s) { return s == 0; }) && !ditahan(k)) {
      kode = k;
    }
  }
  auto lama = cadangan_.end();
  if (!kode) {
    for (auto it = cadangan_.begin(); it != cadangan_.end(); ++it) {
      if (!ditahan(it->kode) && (lama == cadangan_.end() || it->pakai < lama->pakai)) lama = it;
    }
    if (lama == cadangan_.end()) return 0;
    kode = lama->kode;
    cadangan_.erase(lama);
  }
  xcb_change_keyboard_mapping(c_, 1, kode, 1, &keysym);
  const std::size_t awal = static_cast<std::size_t>(kode - kodeMin_) * perKode_;
  std::fill_n(peta_.begin() + static_cast<std::ptrdiff_t>(awal), perKode_, 0u);
  peta_[awal] = keysym;
  cadangan_.push_back({kode, keysym, ++hitungPakai_});
  return kode;
}

// Presses or releases modifier keys until exactly the bits of `mask` are held.
void SuntikX11::aturMask(std::uint64_t mask) {
  for (std::size_t i = 0; i < kModifier.size(); ++i) {
    const bool mau = (mask & kModifier[i].bit) != 0;
    if (mau && aktif_[i].empty()) {
      if (const std::uint8_t k = kodeUntuk(kModifier[i].keysym)) {
        kirim(XCB_KEY_PRESS, k);
        aktif_[i].push_back(k);
      }
    } else if (!mau && !aktif_[i].empty()) {
      for (std::uint8_t k : aktif_[i]) kirim(XCB_KEY_RELEASE, k);
      aktif_[i].clear();
    }
  }
}

void SuntikX11::kirim(std::uint8_t jenis, std::uint8_t detail, int x, int y) {
  xcb_test_fake_input(c_, jenis, detail, XCB_CURRENT_TIME, akar_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
}

void SuntikX11::mouse(const MouseAsli& e) {
  std::lock_guard l(mu_);
  periksaKejadian();
  aturMask(e.mask);
  kirim(XCB_MOTION_NOTIFY, 0, static_cast<int>(e.x), static_cast<int>(e.y));
  if (e.jenis == MouseAsli::Jenis::Tekan) kirim(XCB_BUTTON_PRESS, tombolX(e.tombol));
  if (e.jenis == MouseAsli::Jenis::Lepas) kirim(XCB_BUTTON_RELEASE, tombolX(e.tombol));
  xcb_flush(c_);
}

void SuntikX11::roda(int baris) {
  std::lock_guard l(mu_);
  const std::uint8_t tombol = baris > 0 ? 4 : 5;
  const int n = std::min(std::abs(baris), rodaMaks_);
  for (int i = 0; i < n; ++i) {
    kirim(XCB_BUTTON_PRESS, tombol);
    kirim(XCB_BUTTON_RELEASE, tombol);
  }
  xcb_flush(c_);
}

void SuntikX11::kunciModifier(const KunciAsli& e, std::uint32_t keysym) {
  const int i = indeksModifier(bitModifierWire(e.kodeWire));
  const std::uint8_t k = kodeUntuk(keysym);
  if (i < 0 || !k) return;
  auto& v = aktif_[static_cast<std::size_t>(i)];
  if (e.turun) {
    kirim(XCB_KEY_PRESS, k);
    if (std::find(v.begin(), v.end(), k) == v.end()) v.push_back(k);
  } else {
    kirim(XCB_KEY_RELEASE, k);
    std::erase(v, k);
  }
  maskPengguna_ = e.mask;
  if (!e.turun) aturMask(maskPengguna_);
}

void SuntikX11::kunci(const KunciAsli& e) {
  const std::uint32_t keysym = keysymDariWire(e.kodeWire);
  if (!keysym) return;
  std::lock_guard l(mu_);
  periksaKejadian();
  if (bitModifierWire(e.kodeWire) != 0) {
    kunciModifier(e, keysym);
  } else if (e.turun) {
    aturMask(e.mask);
    if (const std::uint8_t k = kodeUntuk(keysym)) {
      kirim(XCB_KEY_PRESS, k);
      ditekan_[e.kodeWire] = k;
    }
  } else {
    std::uint8_t k = 0;
    if (auto it = ditekan_.find(e.kodeWire); it != ditekan_.end()) {
      k = it->second;
      ditekan_.erase(it);
    } else {
      k = kodeUntuk(keysym);
    }
    aturMask(e.mask);
    if (k) kirim(XCB_KEY_RELEASE, k);
    aturMask(maskPengguna_);
  }
  xcb_flush(c_);
}

}  // namespace kavra
