#include "platform/x11/monitor_x11.h"

#include <algorithm>

#include <xcb/randr.h>

#include "platform/x11/sambungan_x11.h"

namespace kavra {
namespace {

// The part of (x, y, w, h) inside the root window; false when nothing is left.
bool potongKeAkar(const xcb_screen_t* layar, int x, int y, int w, int h, BatasLayar& b) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, static_cast<int>(layar->width_in_pixels));
  const int y1 = std::min(y + h, static_cast<int>(layar->height_in_pixels));
  if (x1 <= x0 || y1 <= y0) return false;
  b = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0),
       static_cast<double>(y1 - y0)};
  return true;
}

void isiDariRandr(xcb_connection_t* c, const xcb_screen_t* layar, DaftarLayarAsli& d) {
  if (!adaEkstensi(c, "RANDR")) return;
  auto v = xcb_randr_query_version(c, 1, 5);
  Balasan<xcb_randr_query_version_reply_t> versi(xcb_randr_query_version_reply(c, v, nullptr));
  if (!versi || (versi->major_version == 1 && versi->minor_version < 5)) return;
  auto k = xcb_randr_get_monitors(c, layar->root, 1);
  Balasan<xcb_randr_get_monitors_reply_t> b(xcb_randr_get_monitors_reply(c, k, nullptr));
  if (!b) return;
  int utama = -1;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(b.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    BatasLayar bl;
    if (!potongKeAkar(layar, it.data->x, it.data->y, it.data->width, it.data->height, bl)) {
      continue;
    }
    if (it.data->primary && utama < 0) utama = static_cast<int>(d.layar.size());
    d.layar.push_back(bl);
  }
  d.utama = std::max(utama, 0);
}

}  // namespace

DaftarLayarAsli daftarMonitorX11(xcb_connection_t* c, const xcb_screen_t* layar) {
  DaftarLayarAsli d;
  if (!c || !layar || xcb_connection_has_error(c)) return d;
  isiDariRandr(c, layar, d);
  if (xcb_connection_has_error(c)) return {};
  if (d.layar.empty()) {
    d.layar.push_back(BatasLayar{0, 0, static_cast<double>(layar->width_in_pixels),
                                 static_cast<double>(layar->height_in_pixels)});
    d.utama = 0;
  }
  return d;
}

}  // namespace kavra
