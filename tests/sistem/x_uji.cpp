/*
 * Helpers for system tests that reach an X display by its name. Screen capture and the close
 * request each open their own XCB connection and disconnect before returning. Window lookup runs
 * xdotool through the shell and parses its text output. Nothing is kept between calls, so a window
 * id from cariJendelaX can be handed straight to mintaTutupX.
 */
#include "x_uji.h"

#include <cstdlib>
#include <cstring>
#include <regex>

#include <xcb/xcb.h>

#include "bantu/proses_uji.h"

namespace kavra {

LayarX ambilLayarX(const std::string& tampilan) {
  LayarX l;
  xcb_connection_t* c = xcb_connect(tampilan.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return l;
  }
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto* r = xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0,
                                              s->width_in_pixels, s->height_in_pixels, ~0u),
                                nullptr);
  // Only a 24-bit reply is copied; any other depth, or no reply, leaves the result empty.
  if (r && r->depth == 24) {
    l.lebar = s->width_in_pixels;
    l.tinggi = s->height_in_pixels;
    const std::uint8_t* d = xcb_get_image_data(r);
    // This takes width times height times 4 bytes, so a 1280 × 800 screen copies 4,096,000 bytes.
    l.bgra.assign(d, d + std::size_t(l.lebar) * l.tinggi * 4);
    // Each pixel's fourth byte is set to 255, so callers see opaque pixels whatever the server
    // left there.
    for (std::size_t i = 3; i < l.bgra.size(); i += 4) l.bgra[i] = 255;
  }
  std::free(r);
  xcb_disconnect(c);
  return l;
}

bool mintaTutupX(const std::string& tampilan, std::uint32_t jendela) {
  xcb_connection_t* c = xcb_connect(tampilan.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  // A failed lookup yields XCB_ATOM_NONE rather than stopping the request.
  auto atom = [c](const char* nama) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(nama)), nama), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = jendela;
  e.type = atom("WM_PROTOCOLS");
  e.data.data32[0] = atom("WM_DELETE_WINDOW");
  e.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, jendela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  // A round trip makes sure the server has the event before the connection goes.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  // Only a failed connection gives false, even when an atom lookup failed.
  return true;
}

bool cariJendelaX(const std::string& tampilan, const std::string& pola, std::uint32_t& id,
                  GeometriX& g) {
  // Only the first matching id is kept, and pola is placed inside single quotes.
  auto [keluar, st] = jalankanSh("DISPLAY=" + tampilan + " xdotool search --onlyvisible --name '" +
                                 pola + "' 2>/dev/null | head -1");
  if (st != 0 || keluar.empty()) return false;
  id = static_cast<std::uint32_t>(std::stoul(keluar));
  auto [geo, st2] = jalankanSh("DISPLAY=" + tampilan + " xdotool getwindowgeometry --shell " +
                               std::to_string(id));
  if (st2 != 0) return false;
  std::smatch m;
  auto angka = [&](const char* k) {
    // With "WIDTH=640" in the output this gives 640; a missing key gives -1.
    std::regex r(std::string(k) + "=(-?\\d+)");
    return std::regex_search(geo, m, r) ? std::stoi(m[1]) : -1;
  };
  g = {angka("X"), angka("Y"), angka("WIDTH"), angka("HEIGHT")};
  // A missing or zero width counts as not found.
  return g.w > 0;
}

}  // namespace kavra
