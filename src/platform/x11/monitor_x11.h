#pragma once
// The display list of an X screen from RandR monitors.
#include <xcb/xcb.h>

#include "platform/platform_asli.h"

namespace kavra {

// The active RandR monitors of `layar` in the server's order, sizes in pixels; the primary one
// is the main display (the first when none is primary). Without RandR, or when it lists no
// monitor, the whole root window is the one display. Monitors are cut to the root window; one
// lying wholly outside it is left out. Empty only when the connection is broken.
DaftarLayarAsli daftarMonitorX11(xcb_connection_t* c, const xcb_screen_t* layar);

}  // namespace kavra
