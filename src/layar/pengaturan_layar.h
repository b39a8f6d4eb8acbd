#pragma once
// Timings of the screen service. The defaults are the service's real values; tests shorten them.
#include <chrono>
#include <cstddef>
#include <optional>

#include "kodek/pengatur_otomatis.h"
#include "kodek/video_tuan.h"
#include "platform/papan_teks.h"

namespace kavra {

struct PengaturanLayar {
  // Wait before the next take after capture delivered no picture at all.
  std::chrono::nanoseconds ulangTanpaGambar = std::chrono::milliseconds(300);
  // Pass interval while input is active.
  std::chrono::nanoseconds jedaMasukan = std::chrono::milliseconds(16);
  // How long input stays active after each injected event.
  std::chrono::nanoseconds masukanAktif = std::chrono::milliseconds(1500);
  // Shortest wait between two passes.
  std::chrono::nanoseconds jedaMin = std::chrono::milliseconds(5);
  // Shortest time between two looks at the clipboard.
  std::chrono::nanoseconds periksaPapan = std::chrono::milliseconds(400);
  // Largest copied text (UTF-8 bytes) sent to the viewer; a larger one is announced by size only.
  std::size_t batasTeksPapan = kBatasTeksPapan;
  // Margin after the refinement delay by which a pass must start while coarse tiles wait.
  std::chrono::nanoseconds tambahHalus = std::chrono::milliseconds(50);
  // JPEG quality of the refinement of a still screen: the tiles still coarse or lossy are sent
  // once, photo tiles at this quality in full size and chroma, the rest exact. 0: the level's own
  // refinement (`diam`) of the coarse tiles only.
  int mutuAkhir = 100;
  // Offer the viewer copy boxes and compact palette boxes; they are used only once it agrees.
  bool tambahan = true;
  // Offer video boxes too (with `tambahan`); regions that change continuously are then sent as
  // video once the viewer agrees.
  bool video = true;
  AturVideo aturVideo;
  // Refinement delay in place of the level's own (`tunda`); none uses the level's.
  std::optional<std::chrono::nanoseconds> tunda;
  // Regulator timings and clock.
  AturPengatur pengatur;
};

// The settings the three-argument layarLayani uses. Safe from any task; a running service keeps
// the settings it started with.
void aturPengaturanLayar(PengaturanLayar p);
PengaturanLayar pengaturanLayar();

}  // namespace kavra
