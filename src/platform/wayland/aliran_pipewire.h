#pragma once
// One PipeWire video stream of a screen, received on PipeWire's own thread loop. Each new picture
// is converted to B G R A rows at once and the buffer goes back to the compositor; a take copies
// from that picture. Always the newest buffer: what queued up meanwhile is dropped.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dasar/galat.h"
#include "platform/platform_asli.h"

namespace kavra {

struct PengaturanAliranPipeWire {
  // How long buka() waits for the stream to agree on a format and receive its buffers.
  std::chrono::milliseconds batasFormat{5000};
};

// The cursor's picture from the metadata: B G R A rows (pitch lebar × 4), hot spot inside it.
struct BentukKursorPipeWire {
  int lebar = 0, tinggi = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint8_t> bgra;
};

// Where the cursor is, from the stream's cursor metadata, relative to the stream's top-left.
struct KursorPipeWire {
  int x = 0, y = 0;
  bool terlihat = true;  // false after an empty (0 × 0) bitmap, true again with the next shape
  // The last shape the compositor sent (none before the first); nomorBentuk grows with each one.
  std::shared_ptr<const BentukKursorPipeWire> bentuk;
  std::uint64_t nomorBentuk = 0;
};

class AliranPipeWire {
 public:
  // Connects to the PipeWire remote `fd` (taken over: closed in every case) and to node `node`,
  // and waits up to batasFormat for the format and the first shared-memory buffers. Fails with
  // a readable text (a source that offers only DMA-BUF fails too); nothing is left running.
  static Hasil<std::unique_ptr<AliranPipeWire>> buka(int fd, std::uint32_t node,
                                                     PengaturanAliranPipeWire atur = {});
  ~AliranPipeWire();
  AliranPipeWire(const AliranPipeWire&) = delete;
  AliranPipeWire& operator=(const AliranPipeWire&) = delete;

  // The picture size agreed now (it changes when the compositor renegotiates on a resize).
  void ukuran(int& lebar, int& tinggi) const;
  // Results as PlatformAsli::tangkapAmbilUbah: 1 a new picture was written (B G R A, pitch
  // lebar × 4), 0 nothing new since the last take, -1 nothing to take (no picture yet, the size
  // differs from the stream's, `tujuan` too small, or the stream ended). With `sebagian` only the
  // areas changed since the last take are written (the compositor's damage when it sends it,
  // else the whole picture).
  int ambilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                std::vector<KotakAsli>& ubah);
  // `f` runs on PipeWire's thread after each new picture, each cursor change, each size change
  // and the stream's end (nullptr removes it; once this returns the old one no longer runs). It
  // runs with PipeWire's loop locked: it must not call pemberitahu() nor destroy the stream.
  void pemberitahu(std::function<void()> f);
  // The cursor from the metadata; none before the first metadata arrived.
  std::optional<KursorPipeWire> kursor() const;
  // Asks the compositor for a picture now. A compositor sends pictures only when the screen
  // changes, and the first one of a stream can be lost while the stream is still being set up;
  // on a still screen nothing would come after it.
  void mintaGambar();
  // Why the stream ended (error, node removed, PipeWire gone); none while it runs.
  std::optional<std::string> putus() const;

  // For tests and benchmarks.
  // Buffers that became pictures; older pictures skipped while draining count in neither.
  std::uint64_t jumlahGambar() const;
  // Buffers that were no picture: corrupted, empty (cursor only), or not a whole picture.
  std::uint64_t jumlahBukanGambar() const;
  std::chrono::nanoseconds waktuCpu() const;  // CPU time spent on PipeWire's thread

 private:
  struct Isi;
  explicit AliranPipeWire(std::unique_ptr<Isi> isi);
  std::unique_ptr<Isi> isi_;
};

}  // namespace kavra
