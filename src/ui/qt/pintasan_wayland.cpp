/*
 * Keeps a keyboard-shortcuts inhibitor on a widget's Wayland surface while that surface is shown.
 * Event filters on the widget and on its QWindow drive ikutJendela, pasang and lepas, and pasang
 * binds the inhibit manager on first need through ikat. The compositor's active and inactive
 * events reach aturAktif, which emits aktifBerubah. The inhibitor count and the logged-once flag
 * are shared by every instance in the process.
 */
#include "ui/qt/pintasan_wayland.h"

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <cstring>

#include "dasar/log.h"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

namespace kavra {
namespace {

// Counts the inhibitors held by all instances; pasang increments it and lepas decrements it, each
// only when it actually creates or destroys an inhibitor.
int jumlahPenghambat_ = 0;
bool sudahDicatat_ = false;

QPlatformNativeInterface* asliWayland() {
  if (QGuiApplication::platformName() != u"wayland") return nullptr;
  return QGuiApplication::platformNativeInterface();
}

// What the registry offers, read on a private queue so Qt's own dispatch never sees it.
struct Daftar {
  zwp_keyboard_shortcuts_inhibit_manager_v1* pengelola = nullptr;
  wl_seat* kursi = nullptr;
  bool mauKursi = false;
};

// Binds the first inhibit manager offered, at version 1, and a seat only when Qt has none to give;
// later offers of an interface already bound are ignored.
void globalBaru(void* data, wl_registry* r, uint32_t nama, const char* antarmuka, uint32_t) {
  auto* d = static_cast<Daftar*>(data);
  if (!d->pengelola &&
      std::strcmp(antarmuka, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0) {
    d->pengelola = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
        wl_registry_bind(r, nama, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
  } else if (d->mauKursi && !d->kursi && std::strcmp(antarmuka, wl_seat_interface.name) == 0) {
    d->kursi = static_cast<wl_seat*>(wl_registry_bind(r, nama, &wl_seat_interface, 1));
  }
}

void globalHilang(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kPendengarRegistry = {globalBaru, globalHilang};

}  // namespace

PintasanWayland::PintasanWayland(QWidget* jendela) : QObject(jendela), jendela_(jendela) {
  if (!asliWayland()) return;  // xcb, offscreen: the keyboard grab does the work there
  jendela_->installEventFilter(this);
  ikutJendela();
}

PintasanWayland::~PintasanWayland() {
  lepas();
  // The inhibitor is released first, before the manager that made it; the seat is destroyed only
  // when it was bound here, never Qt's own.
  if (pengelola_) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(pengelola_);
  if (kursiSendiri_) wl_seat_destroy(kursiSendiri_);
}

int PintasanWayland::jumlahPenghambat() { return jumlahPenghambat_; }

void PintasanWayland::ikutJendela() {
  QWindow* w = jendela_->windowHandle();
  // Before the widget is first shown, windowHandle can be null; a repeated call for the same
  // QWindow changes nothing.
  if (!w || w == qwindow_) return;
  if (qwindow_) qwindow_->removeEventFilter(this);
  qwindow_ = w;
  w->installEventFilter(this);
  // An already exposed window gets its inhibitor now, because its Expose event may have arrived
  // before the filter was installed.
  if (w->isExposed()) pasang();
}

bool PintasanWayland::eventFilter(QObject* o, QEvent* e) {
  if (o == jendela_) {
    if (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange) ikutJendela();
    if (e->type() == QEvent::Hide) lepas();
  } else if (o == qwindow_) {
    switch (e->type()) {
      case QEvent::Expose:
        // Not exposed also means a throttled or occluded window: the inhibitor stays.
        if (qwindow_->isExposed()) pasang();
        break;
      case QEvent::Hide:
        lepas();
        break;
      case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
          lepas();
        }
        break;
      default:
        break;
    }
  }
  // Events are only watched here, never consumed.
  return QObject::eventFilter(o, e);
}

bool PintasanWayland::ikat(wl_display* tampilan) {
  // Only the first call reads the registry; later calls return that first outcome.
  if (coba_) return pengelola_ != nullptr;
  coba_ = true;
  Daftar d;
  // This is decided before the roundtrip, because globalBaru binds a seat only when mauKursi asks
  // for one.
  d.mauKursi = asliWayland()->nativeResourceForIntegration("wl_seat") == nullptr;
  wl_event_queue* antrian = wl_display_create_queue(tampilan);
  // A wrapper proxy puts the registry on the private queue, so the roundtrip dispatches only
  // registry events and leaves Qt's queue untouched; the wrapper itself is not needed once the
  // registry exists.
  auto* bungkus = static_cast<wl_display*>(wl_proxy_create_wrapper(tampilan));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(bungkus), antrian);
  wl_registry* registry = wl_display_get_registry(bungkus);
  wl_proxy_wrapper_destroy(bungkus);
  wl_registry_add_listener(registry, &kPendengarRegistry, &d);
  const bool jalan = wl_display_roundtrip_queue(tampilan, antrian) >= 0;
  wl_registry_destroy(registry);
  // The objects kept live on the default queue, which Qt dispatches on this thread.
  if (d.pengelola) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(d.pengelola), nullptr);
  if (d.kursi) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(d.kursi), nullptr);
  wl_event_queue_destroy(antrian);
  pengelola_ = d.pengelola;
  kursiSendiri_ = d.kursi;
  if (!pengelola_ && !sudahDicatat_) {
    sudahDicatat_ = true;
    catat(jalan ? "wayland: the compositor cannot inhibit its shortcuts; they stay the desktop's"
                : "wayland: reading the compositor's globals failed; its shortcuts stay its own");
  }
  return pengelola_ != nullptr;
}

void PintasanWayland::pasang() {
  QPlatformNativeInterface* asli = asliWayland();
  if (!asli || !qwindow_) return;
  auto* permukaan =
      static_cast<wl_surface*>(asli->nativeResourceForWindow("surface", qwindow_.data()));
  // The same surface keeps its inhibitor, so repeated Expose events create no duplicates.
  if (!permukaan || permukaan == permukaan_) return;
  lepas();  // a new surface: the old one's inhibitor is stale
  auto* tampilan = static_cast<wl_display*>(asli->nativeResourceForIntegration("wl_display"));
  if (!tampilan || !ikat(tampilan)) return;
  auto* kursi = static_cast<wl_seat*>(asli->nativeResourceForIntegration("wl_seat"));
  if (!kursi) kursi = kursiSendiri_;
  if (!kursi) return;
  static const zwp_keyboard_shortcuts_inhibitor_v1_listener kPendengar = {saatAktif, saatTakAktif};
  penghambat_ =
      zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(pengelola_, permukaan, kursi);
  zwp_keyboard_shortcuts_inhibitor_v1_add_listener(penghambat_, &kPendengar, this);
  permukaan_ = permukaan;
  ++jumlahPenghambat_;
  // Flushing sends the request to the compositor at once rather than at Qt's next flush.
  wl_display_flush(tampilan);
}

void PintasanWayland::lepas() {
  if (!penghambat_) return;
  zwp_keyboard_shortcuts_inhibitor_v1_destroy(penghambat_);
  penghambat_ = nullptr;
  permukaan_ = nullptr;
  --jumlahPenghambat_;
  // Releasing also clears the active state, emitting aktifBerubah(false) when it was set.
  aturAktif(false);
}

void PintasanWayland::aturAktif(bool a) {
  // Emits only on a real change, so repeated events from the compositor stay silent.
  if (a == aktif_) return;
  aktif_ = a;
  emit aktifBerubah(a);
}

// data is the instance that pasang passed to add_listener.
void PintasanWayland::saatAktif(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
  static_cast<PintasanWayland*>(data)->aturAktif(true);
}

void PintasanWayland::saatTakAktif(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
  static_cast<PintasanWayland*>(data)->aturAktif(false);
}

}  // namespace kavra
