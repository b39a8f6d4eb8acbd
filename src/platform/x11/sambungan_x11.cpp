#include "platform/x11/sambungan_x11.h"

#include <cstring>

#include "dasar/format.h"

namespace kavra {

Hasil<TampilanX11> bukaTampilanX11(const char* nama) {
  std::string n = nama ? nama : "";
  if (n.empty()) {
    const char* e = std::getenv("DISPLAY");
    n = e ? e : "";
  }
  if (n.empty()) return gagal("tampilan X tidak ada: DISPLAY tidak diatur");
  int nomor = 0;
  SambunganXcb c(xcb_connect(n.c_str(), &nomor));
  if (!c || xcb_connection_has_error(c.get())) {
    return gagal(susunTeks("tampilan X %q tidak bisa dibuka", n));
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < nomor && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || !it.data) return gagal(susunTeks("tampilan X %q tidak punya layar", n));
  TampilanX11 t;
  t.layar = it.data;
  t.c = std::move(c);
  t.nama = std::move(n);
  return t;
}

bool adaEkstensi(xcb_connection_t* c, const char* nama) {
  auto k = xcb_query_extension(c, static_cast<std::uint16_t>(std::strlen(nama)), nama);
  Balasan<xcb_query_extension_reply_t> b(xcb_query_extension_reply(c, k, nullptr));
  return b && b->present;
}

}  // namespace kavra
