#pragma once
// Desktop shortcuts for the remote on Wayland: while its window is shown, asks the compositor to
// pass every key to that window (keyboard-shortcuts-inhibit), as the keyboard grab does on X11.
// On any other platform, or where the compositor lacks the protocol, it does nothing (the latter
// is logged once per process). UI thread only.
#include <QObject>
#include <QPointer>
#include <QWindow>

struct wl_display;
struct wl_seat;
struct wl_surface;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;
struct zwp_keyboard_shortcuts_inhibitor_v1;

namespace kavra {

class PintasanWayland : public QObject {
  Q_OBJECT
 public:
  // Follows `jendela` (a top-level widget) as its child: an inhibitor exists while the window's
  // surface is shown and goes when it is hidden, closed or destroyed.
  explicit PintasanWayland(QWidget* jendela);
  ~PintasanWayland() override;
  PintasanWayland(const PintasanWayland&) = delete;
  PintasanWayland& operator=(const PintasanWayland&) = delete;

  // Whether this window holds an inhibitor now.
  bool ada() const { return penghambat_ != nullptr; }
  // Whether the compositor last reported it active (shortcuts go to the window while it has the
  // keyboard focus); false without an inhibitor.
  bool aktif() const { return aktif_; }
  // Inhibitors held by all windows of the process.
  static int jumlahPenghambat();

 signals:
  void aktifBerubah(bool aktif);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  static void saatAktif(void* data, zwp_keyboard_shortcuts_inhibitor_v1*);
  static void saatTakAktif(void* data, zwp_keyboard_shortcuts_inhibitor_v1*);

  void ikutJendela();
  void pasang();
  void lepas();
  // Binds the manager (and a seat when Qt gives none) from the registry once per window;
  // false when the compositor lacks it.
  bool ikat(wl_display* tampilan);
  void aturAktif(bool a);

  QWidget* jendela_;
  QPointer<QWindow> qwindow_;
  bool coba_ = false;  // the registry was asked already
  zwp_keyboard_shortcuts_inhibit_manager_v1* pengelola_ = nullptr;
  wl_seat* kursiSendiri_ = nullptr;  // bound here when Qt offers no seat
  wl_surface* permukaan_ = nullptr;  // the surface the inhibitor is for
  zwp_keyboard_shortcuts_inhibitor_v1* penghambat_ = nullptr;
  bool aktif_ = false;
};

}  // namespace kavra
