#pragma once
// Owning handles for XCB: a connection and a reply, each freed on every exit path.
#include <cstdlib>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "dasar/galat.h"

namespace kavra {

struct TutupXcb {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using SambunganXcb = std::unique_ptr<xcb_connection_t, TutupXcb>;

struct BebasXcb {
  void operator()(void* p) const { std::free(p); }
};
// A reply or event from XCB (malloc'd by the library).
template <class T>
using Balasan = std::unique_ptr<T, BebasXcb>;

// One open display: the connection and its default screen (owned by the connection).
struct TampilanX11 {
  SambunganXcb c;
  xcb_screen_t* layar = nullptr;
  std::string nama;
};

// Opens `nama` (nullptr or empty: the DISPLAY variable). Fails with a readable text when no
// display is named or the server cannot be reached.
Hasil<TampilanX11> bukaTampilanX11(const char* nama);

// Whether the extension `nama` is present on `c` (answered from XCB's cache after the first ask).
bool adaEkstensi(xcb_connection_t* c, const char* nama);

}  // namespace kavra
