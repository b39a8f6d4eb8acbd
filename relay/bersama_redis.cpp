/*
 * Keeps the state a group of relays shares in Redis, with each step sent as one Lua script through
 * EVAL so that it runs atomically. klaim, lepas, cari, perbarui and pergi build the keys from the
 * prefixes below and the arguments from Pengaturan. eval adds the command framing and counts every
 * round trip and failure in StatistikRelay. Each callback turns the script's raw reply into a
 * typed result, or into an error when the reply has an unexpected shape. perbarui splits large
 * code sets into slices and merges their answers through a shared tally.
 */
#include "relay/bersama_redis.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "dasar/format.h"
#include "relay/statistik.h"

namespace kavra {
namespace {

// The klaim and cari scripts also spell the relay prefix out literally as 'kavra:simpul:', so
// changing kAwalSimpul means changing those scripts too.
constexpr const char* kAwalSimpul = "kavra:simpul:";
constexpr const char* kAwalKode = "kavra:kode:";
constexpr const char* kAwalPemegang = "kavra:pemegang:";
constexpr const char* kAwalCari = "kavra:cari:";

// KEYS: code and holder keys in pairs. ARGV: relay, fingerprint, lease ms, keep ms, mode.
// A code held by this relay itself is a leftover the caller knows to be free.
constexpr const char* kSkripKlaim = R"lua(
local simpul, sidik, sewa, simpan, mode = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local sibuk = false
for i = 1, #KEYS, 2 do
  local kini = redis.call('GET', KEYS[i])
  local bebas = (not kini) or kini == simpul
  local p = redis.call('GET', KEYS[i + 1])
  local ok = false
  if mode == 'lama' then
    if p == sidik then
      if bebas or redis.call('EXISTS', 'kavra:simpul:' .. kini) == 0 then
        ok = true
      else
        sibuk = true
      end
    end
  elseif bebas then
    ok = (mode == 'apa') or (not p)
  end
  if ok then
    redis.call('SET', KEYS[i], simpul, 'PX', sewa)
    redis.call('SET', KEYS[i + 1], sidik, 'PX', simpan)
    return (i - 1) / 2
  end
end
if sibuk then return -2 end
return -1
)lua";

// KEYS[1] the code. ARGV[1] this relay.
constexpr const char* kSkripLepas = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

// KEYS[1] the address's failures, KEYS[2] the code. ARGV: limit, window ms, a unique member.
// Times are Redis's own, so the relays' clocks do not matter.
constexpr const char* kSkripCari = R"lua(
local t = redis.call('TIME')
local kini = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local batas = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', kini - tonumber(ARGV[2]))
local n = redis.call('ZCARD', KEYS[1])
if n >= batas then return {'batas'} end
local simpul = redis.call('GET', KEYS[2])
if simpul then
  local alamat = redis.call('GET', 'kavra:simpul:' .. simpul)
  if alamat then return {'ada', simpul, alamat} end
end
redis.call('ZADD', KEYS[1], kini, ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
if n + 1 >= batas then return {'tak', 1} end
return {'tak', 0}
)lua";

// KEYS[1] this relay's entry, then code and holder keys in pairs. ARGV: relay, address, lease ms,
// keep ms, then one fingerprint per pair. Answers {codes published again, {indexes lost}}.
constexpr const char* kSkripPerbarui = R"lua(
local simpul, sewa = ARGV[1], ARGV[3]
redis.call('SET', KEYS[1], ARGV[2], 'PX', sewa)
local lagi, hilang = 0, {}
for i = 2, #KEYS, 2 do
  local j = (i - 2) / 2
  local kini = redis.call('GET', KEYS[i])
  if kini == simpul then
    redis.call('PEXPIRE', KEYS[i], sewa)
  elseif not kini then
    redis.call('SET', KEYS[i], simpul, 'PX', sewa)
    if redis.call('EXISTS', KEYS[i + 1]) == 0 then
      redis.call('SET', KEYS[i + 1], ARGV[5 + j], 'PX', ARGV[4])
    end
    lagi = lagi + 1
  else
    table.insert(hilang, j)
  end
end
return {lagi, hilang}
)lua";

// KEYS[1] this relay's entry, then its codes. ARGV[1] this relay.
constexpr const char* kSkripPergi = R"lua(
redis.call('DEL', KEYS[1])
for i = 2, #KEYS do
  if redis.call('GET', KEYS[i]) == ARGV[1] then redis.call('DEL', KEYS[i]) end
end
return 0
)lua";

// Codes per renewal script, so one call stays short for Redis.
constexpr std::size_t kKodePerSkrip = 500;

// Renders a duration as whole milliseconds for the scripts' PX and PEXPIRE arguments, for example
// 6000ms as "6000".
std::string ms(std::chrono::milliseconds d) { return std::to_string(d.count()); }

// Passes a transport error through unchanged and rejects any reply that is not an integer, so
// callers only ever see a script's numeric answer.
Hasil<long long> bilangan(const Hasil<NilaiRedis>& n) {
  if (!n) return gagal(n.error());
  if (n->jenis != NilaiRedis::Jenis::Bilangan) return gagal("redis: jawaban skrip tak terduga");
  return n->bilangan;
}

}  // namespace

BersamaRedis::BersamaRedis(KlienRedis& klien, StatistikRelay& stat, Pengaturan atur)
    : klien_(klien), stat_(stat), atur_(std::move(atur)) {}

// Builds the command as EVAL, the script, the key count, the keys and then the arguments, which is
// the order Redis needs to split KEYS from ARGV.
void BersamaRedis::eval(const char* skrip, std::vector<std::string> kunci,
                        std::vector<std::string> arg, KlienRedis::Selesai selesai) {
  std::vector<std::string> argv;
  argv.reserve(3 + kunci.size() + arg.size());
  argv.emplace_back("EVAL");
  argv.emplace_back(skrip);
  argv.push_back(std::to_string(kunci.size()));
  for (auto& k : kunci) argv.push_back(std::move(k));
  for (auto& a : arg) argv.push_back(std::move(a));
  // Every answer is counted before the caller's callback runs, including those for lepas and
  // pergi, which pass no callback.
  klien_.minta(std::move(argv), [this, selesai = std::move(selesai)](Hasil<NilaiRedis> n) {
    ++stat_.redisPulangPergi;
    if (!n) ++stat_.redisGalat;
    if (selesai) selesai(std::move(n));
  });
}

void BersamaRedis::klaim(const std::vector<std::string>& kandidat, const std::string& sidik,
                         ModeKlaim mode, std::function<void(Hasil<int>)> selesai) {
  std::vector<std::string> kunci;
  for (const auto& k : kandidat) {
    kunci.push_back(kAwalKode + k);
    kunci.push_back(kAwalPemegang + k);
  }
  // These strings must match the script's comparisons: 'lama' and 'apa' are tested by name, and
  // any other value, such as 'baru', takes a free code only when no holder key exists for it.
  const char* m = mode == ModeKlaim::Lama ? "lama" : mode == ModeKlaim::Baru ? "baru" : "apa";
  // The argument order here must match the script's ARGV: relay, fingerprint, lease, keep time,
  // mode.
  eval(kSkripKlaim, std::move(kunci), {atur_.id, sidik, ms(atur_.sewa), ms(atur_.simpan), m},
       [selesai = std::move(selesai), n = kandidat.size()](Hasil<NilaiRedis> r) {
         auto b = bilangan(r);
         if (!b) return selesai(gagal(b.error()));
         // The only valid answers are -2, -1 or an index into kandidat; with 20 candidates, for
         // example, both 20 and -3 are reported as errors.
         if (*b < -2 || *b >= static_cast<long long>(n)) {
           return selesai(gagal("redis: jawaban klaim tak terduga"));
         }
         selesai(static_cast<int>(*b));
       });
}

// The script deletes the code only while it still names this relay, so a code that another relay
// has taken since then is left alone.
void BersamaRedis::lepas(const std::string& kode) {
  eval(kSkripLepas, {kAwalKode + kode}, {atur_.id}, nullptr);
}

void BersamaRedis::cari(const std::string& alamat, const std::string& kode,
                        std::function<void(Hasil<HasilCari>)> selesai) {
  // Sorted-set members must differ, or two failures in the same millisecond would collapse into
  // one; the relay ID plus a counter keeps each member distinct.
  std::string anggota = atur_.id + ":" + std::to_string(++nomor_);
  eval(kSkripCari, {kAwalCari + alamat, kAwalKode + kode},
       {std::to_string(atur_.batasCari), ms(atur_.jendelaCari), std::move(anggota)},
       [selesai = std::move(selesai)](Hasil<NilaiRedis> r) {
         if (!r) return selesai(gagal(r.error()));
         const auto& l = r->larik;
         // Yields the i-th element only when the reply is an array and that element is text, so
         // short or mistyped replies fall through to the error branch.
         auto teks = [&](std::size_t i) -> const std::string* {
           if (r->jenis != NilaiRedis::Jenis::Larik || i >= l.size()) return nullptr;
           return l[i].jenis == NilaiRedis::Jenis::Teks ? &l[i].teks : nullptr;
         };
         const std::string* jenis = teks(0);
         HasilCari h;
         if (jenis && *jenis == "batas") {
           h.jenis = HasilCari::Jenis::Batas;
         } else if (jenis && *jenis == "tak" && l.size() == 2) {
           h.kenaBatas = l[1].bilangan != 0;
         } else if (jenis && *jenis == "ada" && teks(1) && teks(2)) {
           h.jenis = HasilCari::Jenis::Ada;
           h.simpul = *teks(1);
           h.alamat = *teks(2);
         } else {
           return selesai(gagal("redis: jawaban cari tak terduga"));
         }
         selesai(std::move(h));
       });
}

void BersamaRedis::perbarui(const std::vector<KodeDaring>& kode,
                            std::function<void(Hasil<HasilPerbarui>)> selesai) {
  // One script per slice; the answer comes when the last slice has answered.
  struct Kumpul {
    HasilPerbarui hasil;
    std::optional<Galat> galat;
    std::size_t sisa = 0;
    std::function<void(Hasil<HasilPerbarui>)> selesai;
  };
  auto kumpul = std::make_shared<Kumpul>();
  kumpul->selesai = std::move(selesai);
  // This is the number of slices, rounded up, with at least one so that an empty list still renews
  // this relay's entry; 1001 codes, for example, give 3 slices.
  kumpul->sisa = std::max<std::size_t>(1, (kode.size() + kKodePerSkrip - 1) / kKodePerSkrip);
  // The awal == 0 test lets an empty list run once; the break at the end stops the loop after the
  // slice that reaches the last code.
  for (std::size_t awal = 0; awal == 0 || awal < kode.size(); awal += kKodePerSkrip) {
    const std::size_t akhir = std::min(kode.size(), awal + kKodePerSkrip);
    std::vector<std::string> kunci{kAwalSimpul + atur_.id};
    std::vector<std::string> arg{atur_.id, atur_.alamat, ms(atur_.sewa), ms(atur_.simpan)};
    std::vector<std::string> potongan;
    for (std::size_t i = awal; i < akhir; ++i) {
      kunci.push_back(kAwalKode + kode[i].kode);
      kunci.push_back(kAwalPemegang + kode[i].kode);
      arg.push_back(kode[i].sidik);
      potongan.push_back(kode[i].kode);
    }
    eval(kSkripPerbarui, std::move(kunci), std::move(arg),
         [kumpul, potongan = std::move(potongan)](Hasil<NilaiRedis> r) {
           if (!r) {
             kumpul->galat = r.error();
           } else if (r->jenis == NilaiRedis::Jenis::Larik && r->larik.size() == 2) {
             // Each slice's count of republished codes is added to the total.
             kumpul->hasil.terbitLagi += static_cast<std::size_t>(r->larik[0].bilangan);
             // The script returns indexes local to its slice, so they are mapped back through
             // potongan; any index outside the slice is dropped.
             for (const auto& j : r->larik[1].larik) {
               if (j.bilangan >= 0 && static_cast<std::size_t>(j.bilangan) < potongan.size()) {
                 kumpul->hasil.hilang.push_back(potongan[static_cast<std::size_t>(j.bilangan)]);
               }
             }
           } else {
             kumpul->galat = Galat{"redis: jawaban perbarui tak terduga"};
           }
           // Only the answer that brings the count to zero reports; an error from any slice
           // replaces the whole result.
           if (--kumpul->sisa > 0 || !kumpul->selesai) return;
           if (kumpul->galat) return kumpul->selesai(gagal(*kumpul->galat));
           kumpul->selesai(std::move(kumpul->hasil));
         });
    if (akhir >= kode.size()) break;
  }
}

// The script removes this relay's entry and deletes only those codes that still name this relay.
void BersamaRedis::pergi(const std::vector<std::string>& kode) {
  std::vector<std::string> kunci{kAwalSimpul + atur_.id};
  for (const auto& k : kode) kunci.push_back(kAwalKode + k);
  eval(kSkripPergi, std::move(kunci), {atur_.id}, nullptr);
}

}  // namespace kavra
