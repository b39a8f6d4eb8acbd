#pragma once
// PipeWire for tests: a private daemon (with its session manager and a D-Bus session of its own)
// in a temporary runtime folder, and a video source that sends exactly the buffers a test asks
// for: its pixel format, stride and offset, corrupted or empty buffers, cursor and damage
// metadata, a new size.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bantu/proses_uji.h"

struct pw_thread_loop;

namespace kavra {

class PipeWireUji {
 public:
  // Starts dbus-daemon, pipewire and wireplumber with a temporary XDG_RUNTIME_DIR (0700) and
  // HOME. nullptr with the reason in `galat` when a program is missing or does not start.
  static std::unique_ptr<PipeWireUji> mulai(std::string& galat);
  ~PipeWireUji();
  PipeWireUji(const PipeWireUji&) = delete;
  PipeWireUji& operator=(const PipeWireUji&) = delete;

  // A new socket connected to the daemon (what a portal's OpenPipeWireRemote hands out); -1 on
  // failure.
  int sambung() const;
  // Kills the daemon at once (SIGKILL).
  void bunuh();

 private:
  PipeWireUji() = default;
  std::filesystem::path dir_;
  std::unique_ptr<ProsesUji> dbus_, pw_, wp_;
};

// A cursor as metadata: position, and optionally a bitmap (RGBA bytes, or 0 × 0 to hide it).
struct KursorUji {
  int x = 0, y = 0;
  bool denganBitmap = false;
  int lebar = 0, tinggi = 0, hotX = 0, hotY = 0;
  std::vector<std::uint8_t> rgba;
};

struct DamageUji {
  int x = 0, y = 0, w = 0, h = 0;
};

// One buffer to send. `bgra` (lebar × tinggi × 4 of the current size) is written in the
// stream's format; empty sends a buffer with chunk size 0.
struct BingkaiUji {
  std::vector<std::uint8_t> bgra;
  bool rusakHeader = false;  // SPA_META_HEADER_FLAG_CORRUPTED
  bool rusakChunk = false;   // SPA_CHUNK_FLAG_CORRUPTED
  std::optional<KursorUji> kursor;
  std::vector<DamageUji> damage;  // none: the buffer's damage list starts with its end mark
  int strideLain = 0;             // when set, the chunk claims this stride (pixels as usual)
};

struct FormatUji {
  std::uint32_t format;  // spa_video_format
  int lebar = 0, tinggi = 0;
  int stride = 0;            // bytes per row, at least lebar × 4
  int offset = 0;            // where the picture starts in the buffer
  bool damage = true;        // offer damage metadata
  bool hanyaDmaBuf = false;  // offer no shared memory buffers
};

// A driving video source node, like a compositor's screen cast stream.
class ProdusenPipeWireUji {
 public:
  // Connects over `fd` (taken over) and waits until the node exists. nullptr with `galat`.
  static std::unique_ptr<ProdusenPipeWireUji> buat(int fd, FormatUji f, std::string& galat);
  ~ProdusenPipeWireUji();
  ProdusenPipeWireUji(const ProdusenPipeWireUji&) = delete;
  ProdusenPipeWireUji& operator=(const ProdusenPipeWireUji&) = delete;

  std::uint32_t node() const;
  // Fills a free buffer, sends it and waits until the graph's cycle that carried it completed
  // (the consumer has it queued). False when the stream was not linked or had no free buffer
  // within `batas`.
  bool kirim(const BingkaiUji& b, std::chrono::milliseconds batas = std::chrono::seconds(10));
  // Offers only `lebar` × `tinggi` (rows of `stride`) and waits until it is agreed.
  bool ubahUkuran(int lebar, int tinggi, int stride,
                  std::chrono::milliseconds batas = std::chrono::seconds(10));
  // Removes the node.
  void tutup();

  struct Isi;

 private:
  explicit ProdusenPipeWireUji(std::unique_ptr<Isi> isi);
  std::unique_ptr<Isi> isi_;
};

}  // namespace kavra
