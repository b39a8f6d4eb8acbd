#pragma once
// BersamaRedis: what the relays of one group share in Redis, each step one atomic script:
//   kavra:simpul:<id>    a relay's address for the others, with a lease it renews;
//   kavra:kode:<code>    the relay that holds a live code, with the same lease;
//   kavra:pemegang:<code> the fingerprint of the application ID that last held the code, kept
//                         as long as a single relay remembers it;
//   kavra:cari:<address> the failed code look-ups of one client address within the window.
// Every call answers on the Redis client's thread, exactly once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dasar/galat.h"
#include "relay/daftar_kode.h"
#include "relay/klien_redis.h"

namespace kavra {

struct StatistikRelay;

// Which codes a claim may take.
enum class ModeKlaim {
  Lama,  // the host's previous code: free (or held by a relay that is gone) and last held by it
  Baru,  // a code nobody held within the keeping time
  Apa,   // any free code
};

// Where a viewer's code lives.
struct HasilCari {
  enum class Jenis { Batas, TakDikenal, Ada };
  Jenis jenis = Jenis::TakDikenal;
  bool kenaBatas = false;  // TakDikenal: this failure used up the address's allowance
  std::string simpul;      // Ada: the holding relay's ID
  std::string alamat;      // Ada: its address for the other relays
};

struct HasilPerbarui {
  std::size_t terbitLagi = 0;       // codes Redis had lost and has again (Redis came back empty)
  std::vector<std::string> hilang;  // codes another relay took meanwhile
};

class BersamaRedis {
 public:
  struct Pengaturan {
    std::string id;      // this relay's ID, new at every start
    std::string alamat;  // where the others reach it
    std::chrono::milliseconds sewa{6000};
    std::chrono::milliseconds simpan{std::chrono::hours(24)};
    int batasCari = 10;
    std::chrono::milliseconds jendelaCari{60000};
  };

  BersamaRedis(KlienRedis& klien, StatistikRelay& stat, Pengaturan atur);

  const std::string& id() const { return atur_.id; }

  // Claims the first code of `kandidat` that `mode` allows for this relay and `sidik`. Answers
  // its index, or -1 when none was free; Lama answers -2 when the code is still held for the
  // same holder by a relay that is alive (its host may be on the way over: ask again later).
  void klaim(const std::vector<std::string>& kandidat, const std::string& sidik, ModeKlaim mode,
             std::function<void(Hasil<int>)> selesai);
  // Gives up a code this relay holds (a host went). Answers nobody.
  void lepas(const std::string& kode);
  // Counts the look-up of `kode` by client address `alamat` against the shared limit and finds
  // the relay that holds the code.
  void cari(const std::string& alamat, const std::string& kode,
            std::function<void(Hasil<HasilCari>)> selesai);
  // Renews this relay's entry and the leases of `kode` (all its live codes), publishing again
  // what Redis lost.
  void perbarui(const std::vector<KodeDaring>& kode,
                std::function<void(Hasil<HasilPerbarui>)> selesai);
  // This relay stops: its entry goes, and so do its codes' leases.
  void pergi(const std::vector<std::string>& kode);

 private:
  void eval(const char* skrip, std::vector<std::string> kunci, std::vector<std::string> arg,
            KlienRedis::Selesai selesai);

  KlienRedis& klien_;
  StatistikRelay& stat_;
  const Pengaturan atur_;
  std::atomic<std::uint64_t> nomor_{0};
};

}  // namespace kavra
