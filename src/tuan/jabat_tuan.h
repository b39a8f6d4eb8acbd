#pragma once
// The host's end of the end-to-end handshake, one entry per session request: from the request
// ("remote_mulai") until the end of its start task. The relay reading task feeds it the
// viewer's handshake messages and opens the session's encrypted messages; the start task waits
// for the outcome and then writes through the session's writer.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "dasar/galat.h"
#include "protokol/penulis.h"
#include "protokol/pesan.h"
#include "sandi/kunci.h"

namespace kavra {

struct HasilJabat {
  enum class Jenis {
    Tanpa,  // the viewer offered no handshake in time: today's plain session
    Siap,   // encrypted; the fields below are set
    Gagal,  // the handshake failed or a message did not open; `galat` says why
  };
  Jenis jenis = Jenis::Tanpa;
  std::shared_ptr<Penulis> ke;  // towards the viewer: the sealing writer, or the relay link
  std::string toko;             // the viewer's application ID
  Kunci32 publik{};             // the viewer's identity key
  std::string periksa;          // the check string both people compare
  std::string galat;
};

struct EntriJabat;

// The handshake entries, one per session request by its ID.
class TabelJabat {
 public:
  TabelJabat();
  ~TabelJabat();
  TabelJabat(const TabelJabat&) = delete;
  TabelJabat& operator=(const TabelJabat&) = delete;

  // Opens the entry for request `id` on `keRelay` (relay reading task, before the request's
  // start task runs, so no handshake message can come first).
  void daftar(std::uint64_t id, std::shared_ptr<Penulis> keRelay);
  // Drops it (the start task, when it ends).
  void lupakan(std::uint64_t id);

  // Start task: waits up to `tawaran` for the viewer's offer (none: Tanpa, and later offers
  // are ignored), then up to `batas` for the handshake to complete. A viewer that withdrew
  // meanwhile, or `henti` raised, gives Gagal with "dihentikan yang meremote".
  HasilJabat tunggu(std::uint64_t id, std::chrono::milliseconds tawaran,
                    std::chrono::milliseconds batas, std::stop_token henti = {});
  // The failure that ended the entry, if any (an encrypted message that did not open while
  // the request was waiting for the local user, or the viewer's withdrawal). Any task.
  std::string galat(std::uint64_t id);

  // Relay reading task, for every message of a session (by its ID): takes the handshake
  // messages (returns false: nothing more to do) and opens encrypted messages in place (true:
  // route `p` as usual). An error means the session must end with its text; the entry then
  // stays failed.
  Hasil<bool> saring(Pesan& p);

 private:
  std::shared_ptr<EntriJabat> cari(std::uint64_t id);

  std::mutex mu_;
  std::map<std::uint64_t, std::shared_ptr<EntriJabat>> isi_;
};

}  // namespace kavra
