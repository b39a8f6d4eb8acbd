// The link's life: start and close, the send queue and its one writer, back-pressure, the frame
// loop and the watchdog. The handshake is in tautan_jabat.cpp.
#include "relay/tautan.h"

#include <array>
#include <utility>

#include "dasar/format.h"
#include "dasar/log.h"
#include "relay/alamat_ip.h"
#include "relay/inti_relay.h"
#include "relay/pengaturan.h"

namespace kavra {
namespace {

using asio::use_awaitable;
constexpr std::size_t kGabungTls = 16384;  // TLS: frames up to this are joined into one record
constexpr std::size_t kKirimanMaks = 64;   // frames in one write
constexpr int kBacaSegeraMaks = 32;        // reads in a row without waiting for the scheduler
// Cap on the bytes that one write gathers. ambilKiriman checks it before adding a frame, so a
// single large frame can still go past it.
constexpr std::size_t kByteKirimanMaks = 1 << 20;

// EOF means the peer closed its side; it gets its own text instead of the library's message.
std::string teksEc(const asio::error_code& ec) {
  if (ec == asio::error::eof) return "ditutup oleh klien";
  return ec.message();
}

// Drops the first `n` bytes of `b`.
void buangDepan(std::vector<asio::const_buffer>& b, std::size_t n) {
  // Whole buffers that n covers are erased, and the first buffer left is advanced by what remains
  // of n. E.g. sizes {10, 20} with n = 15: the first goes, n becomes 5, and the second starts 5
  // bytes in with 15 left. When n covers everything, b ends empty.
  std::size_t habis = 0;
  while (habis < b.size() && n >= b[habis].size()) n -= b[habis++].size();
  b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(habis));
  if (!b.empty()) b.front() += n;
}

}  // namespace

const char* namaDengar(JenisDengar j) {
  switch (j) {
    case JenisDengar::Tcp:
      return "tcp";
    case JenisDengar::Tls:
      return "tls";
    case JenisDengar::Https:
      return "https";
    case JenisDengar::Http:
      return "http";
    case JenisDengar::Simpul:
      return "node";
  }
  return "?";
}

// The socket's executor is reused as the link's strand when it already is one; otherwise a new
// strand is made on the relay's I/O context. The handshake deadline is counted from construction.
Tautan::Tautan(IntiRelay& inti, SoketTcp soket, JenisDengar jenis, asio::ssl::context* tls,
               std::uint64_t nomor, bool lewatProksi, bool kepalaProksi)
    : inti_(inti),
      untai_(soket.get_executor().target<Untai>() ? *soket.get_executor().target<Untai>()
                                                  : asio::make_strand(inti.io())),
      aliran_(std::in_place_index<0>, std::move(soket)),
      jenis_(jenis),
      nomor_(nomor),
      lewatProksi_(lewatProksi),
      kepalaProksi_(kepalaProksi),
      pembaca_(inti.anggaran(),
               [this](std::uint8_t* ke, std::size_t n) { return bacaSebagian(ke, n); }),
      terakhir_(Jam::now()),
      tenggatJabat_(Jam::now() + inti.atur().jabat),
      jaga_(untai_),
      lega_(untai_, Jam::time_point::max()) {
  // The peer address is read from the plain socket before it may be wrapped in TLS. IPv6 is
  // bracketed so the port can follow, e.g. [::1]:443. If the endpoint cannot be read, alamat_ and
  // kunciAlamat_ stay empty.
  asio::error_code ec;
  auto ujung = std::get<0>(aliran_).remote_endpoint(ec);
  if (!ec) {
    alamat_ = ujung.address().is_v6() ? "[" + ujung.address().to_string() + "]"
                                      : ujung.address().to_string();
    alamat_ += ":" + std::to_string(ujung.port());
    kunciAlamat_ = kavra::kunciAlamat(ujung.address());
  }
  // Setting these options is best effort: the error code is not checked.
  std::get<0>(aliran_).set_option(asio::ip::tcp::no_delay(true), ec);
  std::get<0>(aliran_).set_option(asio::socket_base::keep_alive(true), ec);
  // TLS and HTTPS wrap the socket in an asio SSL stream, while a link between relays moves it into
  // an AliranTls built on the context's native handle. Both need a non-null tls.
  if (jenis == JenisDengar::Tls || jenis == JenisDengar::Https) {
    SoketTcp s = std::move(std::get<0>(aliran_));
    aliran_.emplace<1>(std::move(s), *tls);
  } else if (jenis == JenisDengar::Simpul) {
    SoketTcp s = std::move(std::get<0>(aliran_));
    aliran_.emplace<2>(std::make_unique<AliranTls>(std::move(s), tls->native_handle()));
  }
  // A plain TCP link gets no handshake deadline from the watchdog.
  if (jenis == JenisDengar::Tcp) tenggatJabat_ = Jam::time_point::max();
}

// Built on an unconnected socket of the given strand, as a Simpul link. Its endpoint cannot be
// read yet, so alamat_ shows the target instead.
Tautan::Tautan(IntiRelay& inti, Untai untai, asio::ssl::context& tls, std::uint64_t nomor,
               std::string tujuan)
    : Tautan(inti, SoketTcp(untai), JenisDengar::Simpul, &tls, nomor) {
  // Not connected yet: sambungKeluar dials `tujuan` when the link starts.
  keluar_ = true;
  tujuan_ = std::move(tujuan);
  alamat_ = tujuan_;
}

// The TCP socket under whichever stream the link holds. It is used for options, shutdown and
// close.
Tautan::SoketTcp& Tautan::soket() {
  if (auto* t = std::get_if<SoketTls>(&aliran_)) return t->next_layer();
  if (auto* a = std::get_if<2>(&aliran_)) return (*a)->soket();
  return std::get<SoketTcp>(aliran_);
}

// Each coroutine holds a shared pointer, so the link lives until both have ended. The writer is
// spawned later, by jalankan once the handshake succeeds.
void Tautan::mulai() {
  auto self = shared_from_this();
  asio::co_spawn(
      untai_, [self]() { return self->jalankan(); }, asio::detached);
  asio::co_spawn(
      untai_, [self]() { return self->jaga(); }, asio::detached);
}

// alasan is captured by copy because the caller's string may be gone by the time the handler runs
// on the strand.
void Tautan::tutupAsing(const std::string& alasan) {
  asio::post(untai_, [self = shared_from_this(), alasan] { self->tutup(alasan); });
}

void Tautan::tutup(const std::string& alasan) {
  // The exchange makes tutup run its body once; every later call, from any coroutine, returns
  // here.
  if (tertutup_.exchange(true, std::memory_order_acq_rel)) return;
  asio::error_code ec;
  soket().shutdown(asio::socket_base::shutdown_both, ec);
  soket().close(ec);
  // Cancelling both timers ends the watchdog's wait and any tungguLega wait of this link, so both
  // loops see tertutup_ and finish.
  jaga_.cancel();
  lega_.cancel();
  // Posted, not resumed here: tutup may run inside another coroutine of this link.
  if (tidur_) asio::post(untai_, [t = std::move(tidur_)] { t->bangun(); });
  pembaca_.henti();
  // The queue, its byte count and the waiting producers are taken under the lock and handled after
  // it. This way the budget release, the wake-ups and inti_.lepas run without muAntrian_ held.
  std::deque<BingkaiKirim> dibuang;
  std::vector<std::weak_ptr<Tautan>> penunggu;
  std::size_t lepas = 0;
  {
    std::lock_guard k(muAntrian_);
    lepas = byteAntrian_.exchange(0);
    dibuang.swap(antrian_);
    penunggu.swap(penunggu_);
  }
  // The budget comes back for every byte counted in byteAntrian_, including a batch the writer has
  // not yet given back, plus the TLS buffer reservation.
  inti_.lepasMemori(lepas + memoriAliran_);
  memoriAliran_ = 0;
  // Producers waiting on this link are woken so they stop waiting for a queue that will never
  // drain.
  bangunkan(penunggu);
  inti_.lepas(*this, alasan);
}

// Only the first call before a close records its reason. The writer is woken only if it sleeps; a
// busy writer sees akhiri_ at its next look, sends what is still queued, and half-closes once the
// queue is empty.
void Tautan::tutupSetelahKirim(const std::string& alasan) {
  {
    std::lock_guard k(muAntrian_);
    if (tertutup_ || akhiri_) return;
    akhiri_ = true;
    alasanAkhir_ = alasan;
    if (!std::exchange(penulisTidur_, false)) return;
  }
  bangunkanPenulisAsing();
}

// Moving tidur_ out before resuming means each sleep is resumed at most once; when the writer is
// not sleeping this does nothing.
void Tautan::bangunkanPenulis() {
  if (auto t = std::move(tidur_)) t->bangun();
}

void Tautan::bangunkanPenulisAsing() {
  // Dispatched: when the link's strand is idle the writer runs at once on this thread (under
  // the strand), so a frame to an idle link goes out without a round through the I/O loop.
  asio::dispatch(untai_, [self = shared_from_this()] { self->bangunkanPenulis(); });
}

std::string Tautan::alasanAkhir() {
  std::lock_guard k(muAntrian_);
  return alasanAkhir_;
}

// Under the lock the frame is first charged to the relay's memory budget, then checked against the
// per-link cap. E.g. with a cap of 1000 B, 900 B queued and a 200 B frame, the budget is released
// again and the link closes. ditolak_ then makes later frames drop silently while the close is on
// its way.
void Tautan::kirim(BingkaiKirim b) {
  const std::size_t n = b.ukuran();
  std::string galat;
  bool bangun = false, mulaiPenuh = false;
  {
    std::lock_guard k(muAntrian_);
    if (tertutup_ || akhiri_ || ditolak_) return;
    if (!inti_.pesanMemori(n)) {
      galat = PembacaBingkai::kMemoriPenuh;
    } else if (byteAntrian_ + n > inti_.atur().antrian) {
      inti_.lepasMemori(n);
      galat = susunTeks("antrian kirim melewati %d B", inti_.atur().antrian);
    } else {
      antrian_.push_back(std::move(b));
      byteAntrian_ += n;
      // The watchdog starts timing the slow consumer.
      if (!penuhSejak_ && penuh()) {
        penuhSejak_ = Jam::now();
        mulaiPenuh = true;
      }
      bangun = std::exchange(penulisTidur_, false);
    }
    ditolak_ = !galat.empty();
  }
  // The close is posted, because kirim may run off the link's strand.
  if (!galat.empty()) return tutupAsing(galat);
  // The strand is entered only when there is work: a sleeping writer to wake, or a watchdog to
  // re-plan so that its next deadline includes penuhSejak_ plus the slow-consumer limit.
  if (bangun || mulaiPenuh) {
    // As in bangunkanPenulisAsing.
    asio::dispatch(untai_, [self = shared_from_this(), bangun, mulaiPenuh] {
      if (mulaiPenuh) self->jaga_.cancel();
      if (bangun) self->bangunkanPenulis();
    });
  }
}

// A message that bingkaiPesan cannot frame is dropped without closing the link.
void Tautan::kirimPesan(const Pesan& p) {
  auto b = bingkaiPesan(p);
  if (b) kirim(std::move(*b));
}

bool Tautan::penuh() const { return byteAntrian_ >= ambangAntrian(inti_.atur()); }

bool Tautan::daftarTunggu(const std::weak_ptr<Tautan>& w) {
  std::lock_guard k(muAntrian_);
  // Under the lock the writer takes to see the queue drain: no wake-up slips in between.
  if (tertutup_ || !penuh()) return false;
  penunggu_.push_back(w);
  return true;
}

void Tautan::bangunkan(std::vector<std::weak_ptr<Tautan>>& w) {
  for (auto& x : w) {
    // Cancelling lega_ ends the producer's wait in tungguLega; producers already gone are skipped.
    // The cancel is posted to the producer's own strand, where its timer is used.
    if (auto p = x.lock()) asio::post(p->untai_, [p] { p->lega_.cancel(); });
  }
}

// lega_ never expires on its own, so only a cancel ends the wait. The loop registers again after
// each wake because the target may have filled again before this link runs; it ends once the
// target is below its mark or closed, or this link closes.
asio::awaitable<void> Tautan::tungguLega(Tautan& tujuan) {
  auto self = shared_from_this();
  // The wake-up is posted to this strand, so it cannot run before the wait below has begun.
  while (!tertutup_ && tujuan.daftarTunggu(self)) {
    asio::error_code ec;
    co_await lega_.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

// With pings, the first one is due one interval from now and the watchdog is cancelled so it plans
// around it; without pings, pingBerikut_ stays at max.
void Tautan::terimaSalam(const Salam& s, bool ping) {
  peran_ = s.peran;
  if (!ping) return;
  pingBerikut_ = Jam::now() + inti_.atur().ping;
  jaga_.cancel();
}

std::size_t Tautan::batasBingkai() const {
  // The dialled link carries what a host sends.
  if (peran_ == Peran::Tuan || keluar_) return inti_.atur().bingkaiTuan;
  return inti_.atur().bingkaiPenonton;
}

// This is the frame reader's only source of bytes. Each successful read adds to the link's and the
// relay's byte totals, and a read that completes after tutup reports failure so the reader stops.
asio::awaitable<Hasil<std::size_t>> Tautan::bacaSebagian(std::uint8_t* ke, std::size_t n) {
  std::size_t dapat = 0;
  if (auto* a = std::get_if<2>(&aliran_)) {
    auto r = co_await (*a)->bacaSebagian(std::span(ke, n));
    if (!r) co_return gagal(r.error());
    dapat = *r;
  } else {
    asio::error_code ec;
    auto baca = asio::buffer(ke, n);
    auto token = asio::redirect_error(use_awaitable, ec);
    if (auto* t = std::get_if<SoketTls>(&aliran_)) {
      dapat = co_await t->async_read_some(baca, token);
    } else {
      auto& tcp = std::get<SoketTcp>(aliran_);
      // Bytes that are already there are taken at once, without a turn through the scheduler;
      // every kBacaSegeraMaks-th read waits its turn, so a busy link leaves the others theirs.
      const bool segera = tcp.non_blocking() && ++bacaSegera_ < kBacaSegeraMaks;
      // Would-block or try-again means nothing was waiting, so the counter resets and the read is
      // awaited. With kBacaSegeraMaks at 32, at most 31 reads in a row finish at once. Any other
      // immediate error falls through to the failure below.
      if (segera) dapat = tcp.read_some(baca, ec);
      if (!segera || ec == asio::error::would_block || ec == asio::error::try_again) {
        ec.clear();
        bacaSegera_ = 0;
        dapat = co_await tcp.async_read_some(baca, token);
      }
    }
    if (ec) co_return gagal(teksEc(ec));
  }
  if (tertutup_) co_return gagal("ditutup");
  byteMasuk_ += dapat;
  inti_.statistik().byteMasuk += dapat;
  co_return dapat;
}

// Writes every buffer onto whichever stream the link holds and counts the bytes written. On any
// error it returns the error text, which the writer closes with.
asio::awaitable<Hasil<void>> Tautan::tulisSemua(std::span<const asio::const_buffer> b) {
  std::size_t n = 0;
  if (auto* a = std::get_if<2>(&aliran_)) {
    auto r = co_await (*a)->tulisSemua(b);
    if (!r) co_return gagal(r.error());
    n = *r;
  } else if (auto* t = std::get_if<SoketTls>(&aliran_)) {
    asio::error_code ec;
    n = co_await asio::async_write(*t, b, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return gagal(teksEc(ec));
  } else {
    asio::error_code ec;
    n = co_await asio::async_write(std::get<SoketTcp>(aliran_), b,
                                   asio::redirect_error(use_awaitable, ec));
    if (ec) co_return gagal(teksEc(ec));
  }
  byteKeluar_ += n;
  inti_.statistik().byteKeluar += n;
  co_return Hasil<void>{};
}

// Keeps reading and discarding until the link closes, so the peer's further data is consumed while
// the last queued frames go out. A failed read closes with the reason kept by tutupSetelahKirim.
asio::awaitable<void> Tautan::buang() {
  while (!tertutup_) {
    auto ok = co_await pembaca_.buang();
    if (!ok) tutup(alasanAkhir());
  }
}

// Runs in a fixed order: handshake, then the writer (so the upgrade answer and any refusal can go
// out), then the HTTP upgrade for web listeners, the greeting and the frame loop. Any exception
// closes the link with its message.
asio::awaitable<void> Tautan::jalankan() {
  auto self = shared_from_this();
  try {
    if (!co_await jabatTangan()) co_return;
    asio::co_spawn(
        untai_, [self]() { return self->penulis(); }, asio::detached);
    if ((jenis_ == JenisDengar::Https || jenis_ == JenisDengar::Http) && !co_await bacaUpgrade()) {
      co_return;
    }
    // Past this point the handshake is over: its deadline is lifted and the watchdog is woken to
    // re-plan without it.
    tenggatJabat_ = Jam::time_point::max();
    jaga_.cancel();
    // A dialled link was greeted for by its viewer; the answer comes as its first frame.
    if (!keluar_) {
      const std::size_t batasSalam = inti_.atur().salam;
      auto salam = co_await pembaca_.baca(batasSalam, batasSalam);
      if (!salam) {
        tutup("salam: " + salam.error().teks);
        co_return;
      }
      terakhir_ = Jam::now();
      if (!co_await inti_.salam(*this, *salam)) {
        // A refused greeting still lets whatever is queued go out before the close, and buang
        // keeps reading meanwhile.
        tutupSetelahKirim("salam ditolak");
        co_await buang();
        co_return;
      }
    }
    while (!tertutup_ && !akhiri_) {
      auto b = co_await pembaca_.baca(batasBingkai(), inti_.atur().json);
      if (!b) {
        tutup(b.error().teks);
        co_return;
      }
      terakhir_ = Jam::now();
      auto tujuan = inti_.terima(*this, *b);
      // Back-pressure: when the frame went to a link that is now over its mark, this reader stops
      // reading until that link drains or closes.
      if (tujuan && tujuan->penuh()) co_await tungguLega(*tujuan);
    }
    // Reached once akhiri_ is set: reading goes on until the writer's half-close and the watchdog
    // end the link.
    co_await buang();
  } catch (const std::exception& e) {
    tutup(std::string("galat: ") + e.what());
  }
}

void Tautan::ambilKiriman(std::vector<BingkaiKirim>& ke, bool tls) {
  // Small frames are joined into one record for the clients' TLS; the other streams take many
  // buffers at once.
  std::size_t jumlah = 0, total = 0, gabung = 0;
  // Stops at 64 frames, or once 1 MiB has been taken. With TLS, a batch is either one frame over
  // 16384 B alone, or consecutive small frames whose sum stays within 16384 B. E.g. sizes 10000,
  // 5000, 3000: the first two join (15000), and the third would make 18000, so it waits for the
  // next batch.
  for (const auto& f : antrian_) {
    if (jumlah == kKirimanMaks || total >= kByteKirimanMaks) break;
    const bool kecil = tls && f.ukuran() <= kGabungTls;
    if (tls && jumlah > 0 && (!kecil || gabung + f.ukuran() > kGabungTls)) break;
    if (kecil) gabung += f.ukuran();
    ++jumlah;
    total += f.ukuran();
    if (tls && !kecil) break;
  }
  for (std::size_t i = 0; i < jumlah; ++i) {
    ke.push_back(std::move(antrian_.front()));
    antrian_.pop_front();
  }
}

// Only a non-blocking plain TCP socket is tried; for every other stream b stays whole for
// tulisSemua. A would-block also leaves b whole, a partial write leaves the unwritten tail, and a
// full write empties b so the writer skips the awaited write.
bool Tautan::tulisSegera(std::vector<asio::const_buffer>& b, std::string& galat) {
  auto* tcp = std::get_if<SoketTcp>(&aliran_);
  if (!tcp || !tcp->non_blocking()) return true;
  asio::error_code ec;
  std::size_t n = tcp->write_some(b, ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) return true;
  if (ec) {
    galat = teksEc(ec);
    return false;
  }
  byteKeluar_ += n;
  inti_.statistik().byteKeluar += n;
  buangDepan(b, n);
  return true;
}

// Half-closes the send side so the peer sees the end after the last frame. The watchdog then
// closes with the recorded reason after min(diam, 2 s); e.g. with diam at 60 s it closes 2 s
// later.
void Tautan::akhiriKirim() {
  asio::error_code ec;
  soket().shutdown(asio::socket_base::shutdown_send, ec);
  tenggatAkhir_ = Jam::now() + std::min<std::chrono::milliseconds>(inti_.atur().diam,
                                                                   std::chrono::milliseconds(2000));
  jaga_.cancel();
}

// Each pass does two things. Under the lock, it gives the previous write's bytes back to the queue
// count (once below the mark, it clears penuhSejak_ and takes the waiting producers), then takes a
// batch or goes to sleep. Outside the lock, it releases the budget, wakes those producers and
// writes.
asio::awaitable<void> Tautan::penulis() {
  auto self = shared_from_this();
  const bool tls = std::holds_alternative<SoketTls>(aliran_);
  // Non-blocking mode lets tulisSegera and bacaSebagian try the socket without waiting.
  if (std::holds_alternative<SoketTcp>(aliran_)) {
    asio::error_code ec;
    soket().non_blocking(true, ec);
  }
  std::vector<BingkaiKirim> kiriman;
  std::vector<asio::const_buffer> bufs;
  std::vector<std::uint8_t> gabung;
  std::size_t terkirim = 0;  // bytes of the last write, given back at the next look
  std::vector<std::weak_ptr<Tautan>> lega;
  while (!tertutup_) {
    bool tidur = false;
    {
      std::lock_guard k(muAntrian_);
      if (terkirim > 0) {
        byteAntrian_ -= terkirim;
        if (!penuh()) {
          penuhSejak_.reset();
          lega.swap(penunggu_);
        }
      }
      if (!antrian_.empty()) {
        ambilKiriman(kiriman, tls);
      } else if (!akhiri_) {
        penulisTidur_ = tidur = true;
      }
    }
    if (terkirim > 0) {
      inti_.lepasMemori(std::exchange(terkirim, 0));
      bangunkan(lega);
      lega.clear();
    }
    if (tidur) {
      // Woken by kirim, tutupSetelahKirim or tutup, which take tidur_ on this strand; the handler
      // is stored before the strand is free again, so no wake-up can come before it.
      co_await asio::async_initiate<decltype(use_awaitable), void()>(
          [this](auto lanjut) {
            using Lanjut = decltype(lanjut);
            struct T : Tidur {
              explicit T(Lanjut x) : h(std::move(x)) {}
              void bangun() override { std::move(h)(); }
              Lanjut h;
            };
            tidur_ = std::make_unique<T>(std::move(lanjut));
          },
          use_awaitable);
      continue;
    }
    // The batch is empty here only when akhiri_ is set and the queue has drained: the writer
    // half-closes and ends.
    if (kiriman.empty()) {
      akhiriKirim();
      co_return;
    }
    bufs.clear();
    gabung.clear();
    std::size_t total = 0;
    // On client TLS, small frames are copied into one buffer so they leave as one record; other
    // frames are gathered as header and body buffers without copying. The joined buffer goes last
    // without reordering, because a TLS batch never mixes small and large frames.
    for (const auto& f : kiriman) {
      total += f.ukuran();
      if (tls && f.ukuran() <= kGabungTls) {
        gabung.insert(gabung.end(), f.kepala.begin(), f.kepala.end());
        if (f.n)
          gabung.insert(gabung.end(), f.badan->begin() + f.awal, f.badan->begin() + f.awal + f.n);
      } else {
        bufs.push_back(asio::buffer(f.kepala));
        if (f.n) bufs.push_back(asio::buffer(f.badan->data() + f.awal, f.n));
      }
    }
    if (!gabung.empty()) bufs.push_back(asio::buffer(gabung));
    std::string galat;
    if (!tulisSegera(bufs, galat)) {
      tutup("tulis: " + galat);
      co_return;
    }
    if (!bufs.empty()) {
      auto hasil = co_await tulisSemua(bufs);
      if (!hasil) {
        tutup("tulis: " + hasil.error().teks);
        co_return;
      }
      // If tutup ran during the write, its exchange already released every queued byte, so the
      // batch is not given back again.
      if (tertutup_) co_return;
    }
    kiriman.clear();
    // The batch's bytes stay in byteAntrian_ until the next pass, so producers see the queue as
    // full for the whole write.
    terkirim = total;
  }
}

// Each pass checks the handshake, silence, slow-consumer and after-half-close deadlines, and
// closes on the first one passed. It sends a ping when one is due, and otherwise sleeps until the
// earliest deadline. Other code cancels jaga_ to make it re-plan.
asio::awaitable<void> Tautan::jaga() {
  auto self = shared_from_this();
  const auto& a = inti_.atur();
  while (!tertutup_) {
    auto kini = Jam::now();
    std::optional<Jam::time_point> penuhSejak;
    {
      std::lock_guard k(muAntrian_);
      penuhSejak = penuhSejak_;
    }
    if (kini >= tenggatJabat_) {
      tutup(susunTeks("jabat tangan melewati %v", a.jabat));
      break;
    }
    if (kini - terakhir_ >= a.diam) {
      tutup(susunTeks("tidak ada bingkai selama %v", a.diam));
      break;
    }
    if (penuhSejak && kini - *penuhSejak >= a.tertinggal) {
      ++inti_.statistik().lambatDitutup;
      tutup(susunTeks("penerima tertinggal lebih dari %v", a.tertinggal));
      break;
    }
    if (kini >= tenggatAkhir_) {
      tutup(alasanAkhir());
      break;
    }
    // After a ping is queued the loop checks again at once instead of sleeping. No ping is sent
    // once the link is closing after the queue drains.
    if (kini >= pingBerikut_ && !akhiri_) {
      kirim(inti_.bingkaiPing());
      pingBerikut_ = kini + a.ping;
      continue;
    }
    // While akhiri_ is set the ping deadline is left out, so the watchdog does not wake for pings
    // it would not send.
    auto berikut = std::min({tenggatJabat_, terakhir_ + a.diam, tenggatAkhir_,
                             akhiri_ ? Jam::time_point::max() : pingBerikut_});
    if (penuhSejak) berikut = std::min(berikut, *penuhSejak + a.tertinggal);
    jaga_.expires_at(berikut);
    asio::error_code ec;
    co_await jaga_.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

}  // namespace kavra
