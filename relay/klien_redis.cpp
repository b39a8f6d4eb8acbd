#include "relay/klien_redis.h"

#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "dasar/format.h"

namespace kavra {
namespace {

// Commands taken from the queue as one pipelined batch at most.
constexpr std::size_t kBatchMaks = 1000;

timeval keTimeval(std::chrono::milliseconds d) {
  // A duration of 0 ms becomes 1 ms; 1500 ms becomes 1 s and 500000 us.
  const long long ms = std::max<long long>(d.count(), 1);  // 0 would mean no limit
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

std::string alamat(const PengaturanRedis& a) {
  // An IPv6 host is bracketed: "::1" with port 6379 gives "[::1]:6379".
  if (a.host.find(':') != std::string::npos) return susunTeks("[%s]:%d", a.host, a.port);
  return susunTeks("%s:%d", a.host, a.port);
}

}  // namespace

// Converts nested arrays recursively; an error element at any depth fails the whole reply, and a
// nil leaves the default NilaiRedis.
Hasil<NilaiRedis> nilaiDariBalasan(const redisReply* r) {
  NilaiRedis n;
  switch (r->type) {
    case REDIS_REPLY_ERROR:
      return gagal("redis: " + std::string(r->str, r->len));
    case REDIS_REPLY_INTEGER:
      n.jenis = NilaiRedis::Jenis::Bilangan;
      n.bilangan = r->integer;
      break;
    case REDIS_REPLY_STRING:
      n.jenis = NilaiRedis::Jenis::Teks;
      n.teks.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      n.jenis = NilaiRedis::Jenis::Status;
      n.teks.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ARRAY:
      n.jenis = NilaiRedis::Jenis::Larik;
      n.larik.reserve(r->elements);
      for (std::size_t i = 0; i < r->elements; ++i) {
        auto e = nilaiDariBalasan(r->element[i]);
        if (!e) return e;
        n.larik.push_back(std::move(*e));
      }
      break;
    default:  // REDIS_REPLY_NIL
      break;
  }
  return n;
}

namespace {

bool angka(std::string_view t, long long maks, long long& keluar) {
  // At most 10 digits, so from_chars cannot overflow long long; a leading "-" parses but is
  // rejected by the range check.
  if (t.empty() || t.size() > 10) return false;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), keluar);
  return ec == std::errc() && p == t.data() + t.size() && keluar >= 0 && keluar <= maks;
}

}  // namespace

Hasil<PengaturanRedis> uraiUrlRedis(std::string_view url) {
  const auto salah = [&](std::string_view apa) {
    return gagal(susunTeks("URL redis %q: %s", url, apa));
  };
  constexpr std::string_view kSkema = "redis://";
  if (!url.starts_with(kSkema)) return salah("harus diawali redis://");
  std::string_view sisa = url.substr(kSkema.size());
  // Everything after the first slash is the database number; the authority ends there.
  const std::size_t garis = sisa.find('/');
  const std::string_view otoritas = sisa.substr(0, garis);
  if (otoritas.find('@') != std::string_view::npos) {
    return salah("nama pengguna dan sandi tidak didukung");
  }
  PengaturanRedis a;
  std::string_view host, port;
  if (otoritas.starts_with('[')) {
    const std::size_t tutup = otoritas.find(']');
    if (tutup == std::string_view::npos) return salah("alamat IPv6 tanpa ]");
    // "[::1]:6380" gives host "::1" and port "6380".
    host = otoritas.substr(1, tutup - 1);
    in6_addr v6{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) {
      return salah("alamat IPv6 tidak sah");
    }
    const std::string_view ekor = otoritas.substr(tutup + 1);
    if (!ekor.empty()) {
      if (!ekor.starts_with(':')) return salah("setelah ] harus :PORT");
      port = ekor.substr(1);
      if (port.empty()) return salah("port kosong");
    }
  } else {
    const std::size_t titikDua = otoritas.find(':');
    host = otoritas.substr(0, titikDua);
    if (titikDua != std::string_view::npos) {
      port = otoritas.substr(titikDua + 1);
      if (port.find(':') != std::string_view::npos) {
        return salah("alamat IPv6 harus di dalam [ ]");
      }
      if (port.empty()) return salah("port kosong");
    }
    for (const char c : host) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
      if (!ok) return salah("host tidak sah");
    }
  }
  if (host.empty()) return salah("host kosong");
  a.host = std::string(host);
  if (!port.empty()) {
    long long p = 0;
    // Port 0 is refused; without a port the default from PengaturanRedis stays.
    if (!angka(port, 65535, p) || p == 0) return salah("port harus 1 sampai 65535");
    a.port = static_cast<int>(p);
  }
  if (garis != std::string_view::npos) {
    const std::string_view db = sisa.substr(garis + 1);
    long long n = 0;
    // An empty path after the slash gives database 0; without any slash, db keeps its default.
    if (!db.empty() && !angka(db, 1'000'000, n)) return salah("nomor basis data tidak sah");
    a.db = static_cast<int>(n);
  }
  return a;
}

KlienRedis::KlienRedis(PengaturanRedis atur) : atur_(std::move(atur)) {
  benang_ = std::thread([this] { jalan(); });
}

// jalan drains the queue before it exits, so every callback queued before destruction has run once
// the join returns.
KlienRedis::~KlienRedis() {
  {
    std::lock_guard<std::mutex> lk(m_);
    henti_ = true;
  }
  cv_.notify_all();
  benang_.join();
}

void KlienRedis::saatBerubah(std::function<void(bool, const std::string&)> f) {
  std::lock_guard<std::mutex> lk(m_);
  saatBerubah_ = std::move(f);
}

// A refused command is still queued, so its callback fails on the worker thread in order with the
// others; its argv is freed so refused entries hold little memory.
void KlienRedis::minta(std::vector<std::string> argv, Selesai selesai) {
  Perintah p{std::move(argv), std::move(selesai), {}};
  if (p.argv.empty()) p.tolak = "redis: perintah kosong";
  {
    std::lock_guard<std::mutex> lk(m_);
    if (p.tolak.empty() && antri_.size() >= atur_.antrianMaks) {
      p.argv.clear();
      p.argv.shrink_to_fit();
      p.tolak =
          susunTeks("redis %s: antrian penuh (%d perintah)", alamat(atur_), atur_.antrianMaks);
    }
    antri_.push_back(std::move(p));
    ++diminta_;
  }
  cv_.notify_one();
}

void KlienRedis::tunggu() {
  // Called from a callback on the worker thread, waiting would deadlock, so it returns at once.
  if (std::this_thread::get_id() == benang_.get_id()) return;  // a callback cannot wait on itself
  std::unique_lock<std::mutex> lk(m_);
  // Only commands queued before this call are waited for.
  const std::uint64_t sasaran = diminta_;
  cvSelesai_.wait(lk, [&] { return dijawab_ >= sasaran; });
}

void KlienRedis::jalan() {
  // A write to a link Redis closed must fail with EPIPE, not end the process.
  sigset_t pipa;
  sigemptyset(&pipa);
  sigaddset(&pipa, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipa, nullptr);

  std::vector<Perintah> batch;
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    // Leaves the loop only when stopping and the queue is empty.
    cv_.wait(lk, [&] { return henti_ || !antri_.empty(); });
    if (antri_.empty()) break;  // stopping, and everything is answered
    const std::size_t n = std::min(antri_.size(), kBatchMaks);
    batch.clear();
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(antri_.front()));
      antri_.pop_front();
    }
    lk.unlock();
    jalankan(batch);
    // Callbacks and their captures are destroyed before dijawab_ grows, so tunggu never returns
    // while they still exist.
    batch.clear();  // callbacks' captures go before the count says they are done
    lk.lock();
    dijawab_ += n;
    cvSelesai_.notify_all();
  }
  lk.unlock();
  if (ctx_) redisFree(ctx_);
  ctx_ = nullptr;
}

// Connects, sets the per-command timeout, then selects the database when it is not 0; on any
// failure ctx_ is freed and nulled and `sebab` says why.
bool KlienRedis::sambung(std::string& sebab) {
  ctx_ = redisConnectWithTimeout(atur_.host.c_str(), atur_.port, keTimeval(atur_.sambung));
  if (!ctx_ || ctx_->err) {
    sebab = ctx_ ? ctx_->errstr : "tidak cukup memori";
    if (ctx_) redisFree(ctx_);
    ctx_ = nullptr;
    return false;
  }
  if (redisSetTimeout(ctx_, keTimeval(atur_.perintah)) != REDIS_OK) {
    sebab = ctx_->err ? ctx_->errstr : "batas waktu tidak bisa dipasang";
    redisFree(ctx_);
    ctx_ = nullptr;
    return false;
  }
  if (atur_.db != 0) {
    const std::string db = std::to_string(atur_.db);
    auto* r = static_cast<redisReply*>(redisCommand(ctx_, "SELECT %s", db.c_str()));
    if (!r || r->type == REDIS_REPLY_ERROR) {
      sebab = r ? susunTeks("SELECT %s: %s", db, std::string(r->str, r->len))
                : susunTeks("SELECT %s: %s", db, ctx_->errstr);
      if (r) freeReplyObject(r);
      redisFree(ctx_);
      ctx_ = nullptr;
      return false;
    }
    freeReplyObject(r);
  }
  return true;
}

void KlienRedis::ubahSehat(bool sehat, const std::string& sebab) {
  // The first call always reports; later ones only when health flips. The callback is copied under
  // m_ and called without it, so it may call back into this client.
  if (pernahBerubah_ && sehat_.load(std::memory_order_relaxed) == sehat) return;
  pernahBerubah_ = true;
  sehat_.store(sehat, std::memory_order_relaxed);
  std::function<void(bool, const std::string&)> f;
  {
    std::lock_guard<std::mutex> lk(m_);
    f = saatBerubah_;
  }
  if (f) f(sehat, sebab);
}

void KlienRedis::jalankan(std::vector<Perintah>& batch) {
  const auto gagalkan = [&](Perintah& p, const Galat& g) {
    galat_.fetch_add(1, std::memory_order_relaxed);
    p.selesai(gagal(g));
  };

  // A batch of only refused commands never tries to connect.
  const bool adaKirim =
      std::any_of(batch.begin(), batch.end(), [](const Perintah& p) { return p.tolak.empty(); });
  if (!ctx_ && adaKirim) {
    const auto kini = std::chrono::steady_clock::now();
    // Reconnects at most once per jedaCoba; until then every command fails with the last
    // unreachable reason.
    if (kini >= cobaLagi_) {
      std::string sebab;
      if (sambung(sebab)) {
        tidakTerjangkau_.clear();
      } else {
        cobaLagi_ = kini + atur_.jedaCoba;
        tidakTerjangkau_ = susunTeks("redis %s tidak terjangkau: %s", alamat(atur_), sebab);
        ubahSehat(false, tidakTerjangkau_);
      }
    }
    if (!ctx_) {
      const Galat g(tidakTerjangkau_);
      for (Perintah& p : batch) gagalkan(p, p.tolak.empty() ? g : Galat(p.tolak));
      return;
    }
  }

  // Everything goes into the output buffer first; the first read sends it all.
  std::vector<const char*> arg;
  std::vector<std::size_t> pjg;
  Galat putus;  // set once the link broke: the rest of the batch fails with it
  const auto lepas = [&](Galat g) {
    redisFree(ctx_);
    ctx_ = nullptr;
    putus = std::move(g);
    ubahSehat(false, putus.teks);
  };
  for (Perintah& p : batch) {
    if (!p.tolak.empty()) continue;
    arg.clear();
    pjg.clear();
    for (const std::string& s : p.argv) {
      arg.push_back(s.data());
      pjg.push_back(s.size());
    }
    // If appending fails the link is dropped, and every command of the batch, already appended or
    // not, fails with `putus` in the loop below.
    if (redisAppendCommandArgv(ctx_, static_cast<int>(arg.size()), arg.data(), pjg.data()) !=
        REDIS_OK) {
      lepas(Galat(susunTeks("redis %s: perintah tidak bisa disusun: %s", alamat(atur_),
                            ctx_->err ? ctx_->errstr : "tidak cukup memori")));
      break;
    }
  }

  for (Perintah& p : batch) {
    if (!p.tolak.empty()) {
      gagalkan(p, Galat(p.tolak));
      continue;
    }
    if (ctx_) {
      void* balas = nullptr;
      // Replies come back in append order, which matches the callbacks; each reply read marks
      // Redis healthy.
      if (redisGetReply(ctx_, &balas) == REDIS_OK && balas) {
        auto* r = static_cast<redisReply*>(balas);
        Hasil<NilaiRedis> h = nilaiDariBalasan(r);
        freeReplyObject(r);
        pulangPergi_.fetch_add(1, std::memory_order_relaxed);
        ubahSehat(true, "");
        if (h) {
          p.selesai(std::move(h));
        } else {
          gagalkan(p, h.error());
        }
        continue;
      }
      // An I/O error with EAGAIN means the command timeout passed, reported as WaktuHabis;
      // anything else is a broken link. ctx_ is then null, so the rest of the batch fails with the
      // same error and the next batch reconnects, since cobaLagi_ is not moved here.
      const bool habis = ctx_->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK);
      lepas(habis ? Galat(susunTeks("redis %s: tidak menjawab dalam %v", alamat(atur_),
                                    atur_.perintah),
                          JenisGalat::WaktuHabis)
                  : Galat(susunTeks("redis %s: sambungan putus: %s", alamat(atur_),
                                    ctx_->err ? ctx_->errstr : "balasan kosong")));
    }
    gagalkan(p, putus);
  }
}

}  // namespace kavra
