#pragma once
// The main window's logic: the connect message state, the main view model push, the connect
// flow that turns a typed partner code into a viewer session, and the operations the main
// window calls when the user acts. No window code: the model reaches the window through the UI
// seam (dasar/jembatan_ui.h).
#include <string>

#include "dasar/jembatan_ui.h"

namespace kavra {

// Builds the main view model from the host display state, the connect message state and the
// permission answers at this moment. Any thread.
ModelUtama modelUtama();

// Pushes the current main view model to the main window (kv_utama_ubah). Any thread; holds no
// lock while it calls the window side. Start-up installs it as the UI-update hook.
void kirimUtama();

// Sets the right-hand message in one step, then pushes the model. Any thread.
void aturPesanKanan(const std::string& teks, bool ok, bool sibuk);

// Operations the window shell and the main view call, on the UI thread. None blocks: anything
// that waits runs in a task of its own.
void goSiap();                  // launch finished: push, then the REMOTE_KAVRA_UJI_HUBUNG test hook
void goTik();                   // the one-second tick: push
void goPesanKananHapus();       // the code field changed: clears a shown message unless busy
void goJawabIzin(int izinkan);  // "Izinkan" (1) or "Tolak" (0)
void goPutuskan();              // "Putuskan": stops every served session
void goSalinID();               // "Salin ID": this computer's code on the clipboard
void goKeluar();                // the main window closes: stop sessions, wait, end the process
void goHubungkan(const std::string& teks);  // "Hubungkan" or Return in the code field

// Waits until every task the operations above started has ended (tests). Any thread but the
// tasks' own.
void tungguTugasUtama();

}  // namespace kavra
