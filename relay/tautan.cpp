#include "relay/tautan.h"

#include <array>
#include <cstring>

#include "dasar/format.h"
#include "dasar/log.h"
#include "relay/alamat_ip.h"
#include "relay/inti_relay.h"
#include "relay/kepala_proksi.h"
#include "relay/pengaturan.h"
#include "relay/upgrade_http.h"

namespace kavra {
namespace {

using asio::use_awaitable;
constexpr std::size_t kUkuranBuffer = 8192;  // frames above this are read straight into their body
constexpr std::size_t kGabungTls = 16384;
constexpr std::size_t kAwalBadan = 65536;  // a body buffer starts this big and doubles as it fills
constexpr const char* kMemoriPenuh = "memori relay penuh";

std::string teksEc(const asio::error_code& ec) {
  if (ec == asio::error::eof) return "ditutup oleh klien";
  return ec.message();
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

Tautan::Tautan(IntiRelay& inti, SoketTcp soket, JenisDengar jenis, asio::ssl::context* tls,
               std::uint64_t nomor, bool lewatProksi, bool kepalaProksi)
    : inti_(inti),
      untai_(soket.get_executor().target<Untai>() ? *soket.get_executor().target<Untai>()
                                                  : asio::make_strand(inti.io())),
      sebenang_(jumlahBenang(inti.atur()) == 1),
      aliran_(std::in_place_index<0>, std::move(soket)),
      jenis_(jenis),
      nomor_(nomor),
      lewatProksi_(lewatProksi),
      kepalaProksi_(kepalaProksi),
      buf_(kUkuranBuffer),
      terakhir_(Jam::now()),
      tenggatJabat_(Jam::now() + inti.atur().jabat),
      jaga_(untai_),
      bangun_(untai_, Jam::time_point::max()),
      lega_(untai_, Jam::time_point::max()) {
  asio::error_code ec;
  auto ujung = std::get<0>(aliran_).remote_endpoint(ec);
  if (!ec) {
    alamat_ = ujung.address().is_v6() ? "[" + ujung.address().to_string() + "]"
                                      : ujung.address().to_string();
    alamat_ += ":" + std::to_string(ujung.port());
    kunciAlamat_ = kavra::kunciAlamat(ujung.address());
  }
  std::get<0>(aliran_).set_option(asio::ip::tcp::no_delay(true), ec);
  std::get<0>(aliran_).set_option(asio::socket_base::keep_alive(true), ec);
  if (jenis == JenisDengar::Tls || jenis == JenisDengar::Https) {
    SoketTcp s = std::move(std::get<0>(aliran_));
    aliran_.emplace<1>(std::move(s), *tls);
  } else if (jenis == JenisDengar::Simpul) {
    SoketTcp s = std::move(std::get<0>(aliran_));
    aliran_.emplace<2>(std::make_unique<AliranTls>(std::move(s), tls->native_handle()));
  }
  if (jenis == JenisDengar::Tcp) tenggatJabat_ = Jam::time_point::max();
}

Tautan::Tautan(IntiRelay& inti, Untai untai, asio::ssl::context& tls, std::uint64_t nomor,
               std::string tujuan)
    : Tautan(inti, SoketTcp(untai), JenisDengar::Simpul, &tls, nomor) {
  // Not connected yet: sambungKeluar dials `tujuan` when the link starts.
  keluar_ = true;
  tujuan_ = std::move(tujuan);
  alamat_ = tujuan_;
}

Tautan::SoketTcp& Tautan::soket() {
  if (auto* t = std::get_if<SoketTls>(&aliran_)) return t->next_layer();
  if (auto* a = std::get_if<2>(&aliran_)) return (*a)->soket();
  return std::get<SoketTcp>(aliran_);
}

void Tautan::mulai() {
  auto self = shared_from_this();
  asio::co_spawn(
      untai_, [self]() { return self->jalankan(); }, asio::detached);
  asio::co_spawn(
      untai_, [self]() { return self->jaga(); }, asio::detached);
}

bool Tautan::diSini() const {
  // With one I/O thread every handler already runs one at a time: no hand-over needed.
  return sebenang_ || untai_.running_in_this_thread();
}

void Tautan::tutupAsing(const std::string& alasan) {
  asio::post(untai_, [self = shared_from_this(), alasan] { self->tutup(alasan); });
}

void Tautan::tutup(const std::string& alasan) {
  if (tertutup_.exchange(true, std::memory_order_acq_rel)) return;
  asio::error_code ec;
  soket().shutdown(asio::socket_base::shutdown_both, ec);
  soket().close(ec);
  jaga_.cancel();
  bangun_.cancel();
  lega_.cancel();
  inti_.lepasMemori(byteAntrian_ + memoriBaca_ + memoriAliran_);
  byteAntrian_ = 0;
  memoriBaca_ = 0;
  memoriAliran_ = 0;
  bangunkanPenunggu();
  inti_.lepas(*this, alasan);
}

void Tautan::tutupSetelahKirim(const std::string& alasan) {
  if (diSini()) return tutupSetelahKirimDiSini(alasan);
  asio::post(untai_,
             [self = shared_from_this(), alasan] { self->tutupSetelahKirimDiSini(alasan); });
}

void Tautan::tutupSetelahKirimDiSini(const std::string& alasan) {
  if (tertutup_ || akhiri_) return;
  akhiri_ = true;
  alasanAkhir_ = alasan;
  bangun_.cancel();
}

bool Tautan::tulisLangsung(BingkaiKirim& b) {
  std::array<asio::const_buffer, 2> bufs = {
      asio::buffer(b.kepala), asio::buffer(b.n ? b.badan->data() + b.awal : nullptr, b.n)};
  asio::error_code ec;
  std::size_t n = std::get<SoketTcp>(aliran_).write_some(bufs, ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    n = 0;
  } else if (ec) {
    tutup("tulis: " + teksEc(ec));
    return false;
  }
  byteKeluar += n;
  inti_.statistik().byteKeluar += n;
  if (n == b.ukuran()) return false;
  std::size_t dariKepala = std::min(n, b.kepala.size());
  b.kepala.erase(b.kepala.begin(), b.kepala.begin() + static_cast<long>(dariKepala));
  b.awal += n - dariKepala;
  b.n -= n - dariKepala;
  return true;
}

void Tautan::kirim(BingkaiKirim b) {
  if (diSini()) return kirimDiSini(std::move(b));
  if (tertutup_) return;
  // Counted at once, so the producer sees the backlog before the strand takes the frame.
  byteJalan_ += b.ukuran();
  asio::post(untai_, [self = shared_from_this(), b = std::move(b)]() mutable {
    self->byteJalan_ -= b.ukuran();
    self->kirimDiSini(std::move(b));
    self->periksaLega();
  });
}

void Tautan::kirimDiSini(BingkaiKirim b) {
  if (tertutup_ || akhiri_) return;
  // An idle plain-TCP link writes at once: no write is in flight while the queue is empty.
  if (antrian_.empty() && penulisJalan_ && std::holds_alternative<SoketTcp>(aliran_) &&
      !tulisLangsung(b)) {
    return;
  }
  if (!inti_.pesanMemori(b.ukuran())) {
    tutup(kMemoriPenuh);
    return;
  }
  byteAntrian_ += b.ukuran();
  antrian_.push_back(std::move(b));
  if (byteAntrian_ > inti_.atur().antrian) {
    tutup(susunTeks("antrian kirim melewati %d B", inti_.atur().antrian));
    return;
  }
  if (!penuhSejak_ && penuh()) {
    penuhSejak_ = Jam::now();
    jaga_.cancel();  // the watchdog starts timing the slow consumer
  }
  bangun_.cancel();
}

void Tautan::kirimPesan(const Pesan& p) {
  auto b = bingkaiPesan(p);
  if (b) kirim(std::move(*b));
}

bool Tautan::penuh() const { return byteAntrian_ + byteJalan_ >= ambangAntrian(inti_.atur()); }

bool Tautan::daftarTunggu(const std::weak_ptr<Tautan>& w) {
  std::lock_guard k(muTunggu_);
  // The flag goes up before the check (see periksaLega), and both happen under the lock that
  // bangunkanPenunggu takes, so no wake-up slips in between.
  adaPenunggu_ = true;
  if (tertutup_ || !penuh()) return false;
  penunggu_.push_back(w);
  return true;
}

void Tautan::periksaLega() {
  // Sequentially consistent with daftarTunggu: either the producer sees the room made here, or
  // this sees its registration.
  if (adaPenunggu_ && !penuh()) bangunkanPenunggu();
}

void Tautan::bangunkanPenunggu() {
  std::vector<std::weak_ptr<Tautan>> semua;
  {
    std::lock_guard k(muTunggu_);
    semua.swap(penunggu_);
    adaPenunggu_ = false;
  }
  for (auto& w : semua) {
    if (auto p = w.lock()) asio::post(p->untai_, [p] { p->lega_.cancel(); });
  }
}

asio::awaitable<void> Tautan::tungguLega(Tautan& tujuan) {
  auto self = shared_from_this();
  // The wake-up is posted to this strand, so it cannot run before the wait below has begun.
  while (!tertutup_ && tujuan.daftarTunggu(self)) {
    asio::error_code ec;
    co_await lega_.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

void Tautan::terimaSalam(const Salam& s, bool ping) {
  peran = s.peran;
  if (!ping) return;
  pingBerikut_ = Jam::now() + inti_.atur().ping;
  jaga_.cancel();
}

std::size_t Tautan::batasBingkai() const {
  // The dialled link carries what a host sends.
  if (peran == Peran::Tuan || keluar_) return inti_.atur().bingkaiTuan;
  return inti_.atur().bingkaiPenonton;
}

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
      dapat = co_await std::get<SoketTcp>(aliran_).async_read_some(baca, token);
    }
    if (ec) co_return gagal(teksEc(ec));
  }
  if (tertutup_) co_return gagal("ditutup");
  byteMasuk += dapat;
  inti_.statistik().byteMasuk += dapat;
  co_return dapat;
}

asio::awaitable<Hasil<void>> Tautan::tulisSemua(std::span<const asio::const_buffer> b) {
  std::size_t n = 0;
  if (auto* a = std::get_if<2>(&aliran_)) {
    auto r = co_await (*a)->tulisSemua(b);
    if (!r) co_return gagal(r.error());
    n = *r;
  } else {
    asio::error_code ec;
    auto token = asio::redirect_error(use_awaitable, ec);
    if (auto* t = std::get_if<SoketTls>(&aliran_)) {
      n = co_await asio::async_write(*t, b, token);
    } else {
      n = co_await asio::async_write(std::get<SoketTcp>(aliran_), b, token);
    }
    if (ec) co_return gagal(teksEc(ec));
  }
  byteKeluar += n;
  inti_.statistik().byteKeluar += n;
  co_return Hasil<void>{};
}

bool Tautan::tumbuh(std::vector<std::uint8_t>& badan, std::size_t perlu, std::size_t panjang) {
  if (badan.size() >= perlu) return true;
  if (tertutup_) return false;
  std::size_t baru = std::min(panjang, std::max({perlu, badan.size() * 2, kAwalBadan}));
  // A small rest is taken now: growing again would move the whole body for a few bytes (a
  // 64 KiB payload with its binary head is just over a step).
  if (panjang - baru < baru / 4) baru = panjang;
  const std::size_t tambah = baru - badan.size();
  if (!inti_.pesanMemori(tambah)) return false;
  memoriBaca_ += tambah;
  badan.reserve(baru);
  badan.resize(baru);
  return true;
}

asio::awaitable<Hasil<BingkaiMasuk>> Tautan::bacaBingkai(std::size_t batasBiner,
                                                         std::size_t batasJson) {
  while (akhir_ - awal_ < kPanjangPrefix) {
    if (awal_ == akhir_) awal_ = akhir_ = 0;
    if (buf_.size() - awal_ < kPanjangPrefix) {
      std::memmove(buf_.data(), buf_.data() + awal_, akhir_ - awal_);
      akhir_ -= awal_;
      awal_ = 0;
    }
    auto n = co_await bacaSebagian(buf_.data() + akhir_, buf_.size() - akhir_);
    if (!n) co_return gagal(n.error());
    akhir_ += *n;
  }
  BingkaiMasuk b;
  std::memcpy(b.prefix.data(), buf_.data() + awal_, kPanjangPrefix);
  awal_ += kPanjangPrefix;
  const std::size_t panjang = panjangDariPrefix(b.prefix);
  const std::size_t batas = b.jenis() == kBingkaiBiner ? batasBiner : batasJson;
  if (panjang > batas)
    co_return gagal(susunTeks("bingkai %d B melewati batas %d B", panjang, batas));
  b.badan = std::make_shared<std::vector<std::uint8_t>>();
  auto& badan = *b.badan;
  std::size_t ambil = std::min(panjang, akhir_ - awal_);
  if (!tumbuh(badan, ambil, panjang)) co_return gagal(kMemoriPenuh);
  if (ambil > 0) std::memcpy(badan.data(), buf_.data() + awal_, ambil);
  awal_ += ambil;
  while (ambil < panjang) {
    std::size_t sisa = panjang - ambil;
    if (sisa < buf_.size()) {
      // A small remainder: read into the buffer so the next frames come with it.
      if (!tumbuh(badan, panjang, panjang)) co_return gagal(kMemoriPenuh);
      awal_ = akhir_ = 0;
      auto n = co_await bacaSebagian(buf_.data(), buf_.size());
      if (!n) co_return gagal(n.error());
      akhir_ = *n;
      std::size_t salin = std::min(sisa, akhir_);
      std::memcpy(badan.data() + ambil, buf_.data(), salin);
      awal_ = salin;
      ambil += salin;
    } else {
      if (!tumbuh(badan, ambil + 1, panjang)) co_return gagal(kMemoriPenuh);
      auto n = co_await bacaSebagian(badan.data() + ambil, badan.size() - ambil);
      if (!n) co_return gagal(n.error());
      ambil += *n;
    }
  }
  // The whole body now belongs to the frame; queues that take it reserve it again.
  inti_.lepasMemori(memoriBaca_);
  memoriBaca_ = 0;
  co_return b;
}

bool Tautan::alamatDariProksi(std::string_view kepala) {
  // Without the header the proxy itself is the client.
  if (auto nilai = nilaiKepala(kepala, "X-Real-IP")) {
    asio::error_code ec;
    auto a = asio::ip::make_address(*nilai, ec);
    if (!ec) {
      alamat_ = (a.is_v6() ? "[" + a.to_string() + "]" : a.to_string()) + " lewat " + alamat_;
      kunciAlamat_ = kavra::kunciAlamat(a);
    }
  }
  if (!inti_.hitungAlamat(kunciAlamat_)) return false;
  kunciBatas = kunciAlamat_;
  belumSalam = true;
  return true;
}

asio::awaitable<bool> Tautan::bacaUpgrade() {
  for (;;) {
    std::string_view ada(reinterpret_cast<const char*>(buf_.data()), akhir_);
    std::size_t ujung = akhirKepalaHttp(ada);
    int status = 0;
    if (ujung != std::string_view::npos) {
      status = periksaUpgrade(ada.substr(0, ujung));
      awal_ = ujung;
      // Only a trusted proxy's header counts; from anyone else it is ignored.
      if (status == 101 && lewatProksi_ && !alamatDariProksi(ada.substr(0, ujung))) status = 429;
    } else if (akhir_ >= kBatasKepalaHttp) {
      status = 431;
    }
    if (status != 0) {
      std::string jawab = jawabanHttp(status);
      asio::const_buffer b(jawab.data(), jawab.size());
      auto hasil = co_await tulisSemua(std::span(&b, 1));
      if (status == 101 && hasil) co_return true;
      // Half-close and drain, so the answer is not lost to a reset by unread request bytes.
      alasanAkhir_ = susunTeks("upgrade ditolak dengan status %d", status);
      asio::error_code ec;
      soket().shutdown(asio::socket_base::shutdown_send, ec);
      akhiri_ = true;
      tenggatAkhir_ = Jam::now() + std::min<std::chrono::milliseconds>(
                                       inti_.atur().diam, std::chrono::milliseconds(2000));
      jaga_.cancel();
      co_await buang();
      co_return false;
    }
    auto n = co_await bacaSebagian(buf_.data() + akhir_, buf_.size() - akhir_);
    if (!n) {
      tutup("upgrade: " + n.error().teks);
      co_return false;
    }
    akhir_ += *n;
  }
}

asio::awaitable<bool> Tautan::sambungKeluar() {
  asio::error_code ec;
  auto bagian = pisahAlamat(tujuan_, "127.0.0.1");
  if (!bagian) {
    tutup("relay lain: " + bagian.error().teks);
    co_return false;
  }
  asio::ip::tcp::resolver r(untai_);
  auto hasil = co_await r.async_resolve(bagian->first, bagian->second,
                                        asio::redirect_error(use_awaitable, ec));
  if (!ec && !tertutup_) {
    co_await asio::async_connect(soket(), hasil, asio::redirect_error(use_awaitable, ec));
  }
  if (ec || tertutup_) {
    tutup(susunTeks("sambung ke relay %s: %s", tujuan_, ec ? ec.message() : "ditutup"));
    co_return false;
  }
  soket().set_option(asio::ip::tcp::no_delay(true), ec);
  soket().set_option(asio::socket_base::keep_alive(true), ec);
  soket().non_blocking(true, ec);
  co_return true;
}

asio::awaitable<bool> Tautan::bacaKepalaProksi() {
  std::array<std::uint8_t, kKepalaProksiMaks> b;
  asio::steady_timer jeda(untai_);
  for (;;) {
    // Peeked, not read: what follows the header (a TLS handshake, say) stays in the socket.
    asio::error_code ec;
    co_await soket().async_wait(asio::socket_base::wait_read,
                                asio::redirect_error(use_awaitable, ec));
    std::size_t n = 0;
    if (!ec && !tertutup_)
      n = soket().receive(asio::buffer(b), asio::socket_base::message_peek, ec);
    if (!ec && n == 0) ec = asio::error::eof;
    if (ec || tertutup_) {
      tutup("kepala PROXY: " + (tertutup_ ? std::string("ditutup") : teksEc(ec)));
      co_return false;
    }
    auto k = uraiKepalaProksi(std::span(b.data(), n));
    if (!k) {
      tutup(k.error().teks);
      co_return false;
    }
    if (!*k) {
      // Only part of the header is here: look again shortly (the handshake limit still holds).
      jeda.expires_after(std::chrono::milliseconds(5));
      co_await jeda.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    asio::read(soket(), asio::buffer(b.data(), (*k)->panjang), ec);
    if (ec) {
      tutup("kepala PROXY: " + teksEc(ec));
      co_return false;
    }
    byteMasuk += (*k)->panjang;
    if (const auto& a = (*k)->klien) {
      const auto polos = alamatPolos(*a);
      alamat_ =
          (polos.is_v6() ? "[" + polos.to_string() + "]" : polos.to_string()) + " lewat " + alamat_;
      kunciAlamat_ = kavra::kunciAlamat(polos);
    }
    if (!inti_.hitungAlamat(kunciAlamat_)) {
      tutup("batas tautan per alamat");
      co_return false;
    }
    kunciBatas = kunciAlamat_;
    belumSalam = true;
    co_return true;
  }
}

asio::awaitable<bool> Tautan::jabatTangan() {
  // A link between relays holds large TLS buffers for its session: they count against the
  // relay's memory budget like the frames do.
  if (std::holds_alternative<std::unique_ptr<AliranTls>>(aliran_)) {
    if (!inti_.pesanMemori(AliranTls::memori())) {
      tutup(kMemoriPenuh);
      co_return false;
    }
    memoriAliran_ = AliranTls::memori();
  }
  if (keluar_ && !co_await sambungKeluar()) co_return false;
  if (kepalaProksi_ && !co_await bacaKepalaProksi()) co_return false;
  if (auto* a = std::get_if<2>(&aliran_)) {
    auto ok = co_await (*a)->jabat(!keluar_);
    if (!ok) {
      tutup("TLS: " + ok.error().teks);
      co_return false;
    }
    tenggatJabat_ = Jam::time_point::max();
    jaga_.cancel();
    co_return true;
  }
  auto* tls = std::get_if<SoketTls>(&aliran_);
  if (!tls && jenis_ != JenisDengar::Http) co_return true;
  if (tls) {
    asio::error_code ec;
    co_await tls->async_handshake(asio::ssl::stream_base::server,
                                  asio::redirect_error(use_awaitable, ec));
    if (ec) {
      tutup("TLS: " + ec.message());
      co_return false;
    }
  }
  if ((jenis_ == JenisDengar::Https || jenis_ == JenisDengar::Http) && !co_await bacaUpgrade()) {
    co_return false;
  }
  tenggatJabat_ = Jam::time_point::max();
  jaga_.cancel();
  co_return true;
}

asio::awaitable<void> Tautan::buang() {
  while (!tertutup_) {
    auto n = co_await bacaSebagian(buf_.data(), buf_.size());
    if (!n) tutup(alasanAkhir_);
  }
}

asio::awaitable<void> Tautan::jalankan() {
  auto self = shared_from_this();
  try {
    if (!co_await jabatTangan()) co_return;
    asio::co_spawn(
        untai_, [self]() { return self->penulis(); }, asio::detached);
    // A dialled link was greeted for by its viewer; the answer comes as its first frame.
    if (!keluar_) {
      const std::size_t batasSalam = inti_.atur().salam;
      auto salam = co_await bacaBingkai(batasSalam, batasSalam);
      if (!salam) {
        tutup("salam: " + salam.error().teks);
        co_return;
      }
      terakhir_ = Jam::now();
      if (!co_await inti_.salam(*this, *salam)) {
        tutupSetelahKirim("salam ditolak");
        co_await buang();
        co_return;
      }
    }
    while (!tertutup_ && !akhiri_) {
      auto b = co_await bacaBingkai(batasBingkai(), inti_.atur().json);
      if (!b) {
        tutup(b.error().teks);
        co_return;
      }
      terakhir_ = Jam::now();
      auto tujuan = inti_.terima(*this, *b);
      if (tujuan && tujuan->penuh()) co_await tungguLega(*tujuan);
    }
    co_await buang();
  } catch (const std::exception& e) {
    tutup(std::string("galat: ") + e.what());
  }
}

asio::awaitable<void> Tautan::penulis() {
  auto self = shared_from_this();
  std::vector<asio::const_buffer> bufs;
  // Small frames are joined into one record for the clients' TLS; the other streams take many
  // buffers at once.
  const bool tls = std::holds_alternative<SoketTls>(aliran_);
  if (std::holds_alternative<SoketTcp>(aliran_)) {
    asio::error_code ec;
    soket().non_blocking(true, ec);
    penulisJalan_ = !ec;
  }
  while (!tertutup_) {
    if (antrian_.empty()) {
      if (akhiri_) {
        asio::error_code ec;
        soket().shutdown(asio::socket_base::shutdown_send, ec);
        tenggatAkhir_ = Jam::now() + std::min<std::chrono::milliseconds>(
                                         inti_.atur().diam, std::chrono::milliseconds(2000));
        jaga_.cancel();
        co_return;
      }
      asio::error_code ec;
      co_await bangun_.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    bufs.clear();
    gabung_.clear();
    std::size_t jumlah = 0, total = 0;
    for (const auto& f : antrian_) {
      if (jumlah == 64 || total >= (1u << 20)) break;
      bool gabung = tls && f.ukuran() <= kGabungTls;
      if (tls && jumlah > 0 && (!gabung || gabung_.size() + f.ukuran() > kGabungTls)) break;
      if (gabung) {
        gabung_.insert(gabung_.end(), f.kepala.begin(), f.kepala.end());
        if (f.n)
          gabung_.insert(gabung_.end(), f.badan->begin() + f.awal, f.badan->begin() + f.awal + f.n);
      } else {
        bufs.push_back(asio::buffer(f.kepala));
        if (f.n) bufs.push_back(asio::buffer(f.badan->data() + f.awal, f.n));
      }
      ++jumlah;
      total += f.ukuran();
      if (tls && !gabung) break;
    }
    if (!gabung_.empty()) bufs.push_back(asio::buffer(gabung_));
    auto hasil = co_await tulisSemua(bufs);
    if (!hasil) {
      tutup("tulis: " + hasil.error().teks);
      co_return;
    }
    if (tertutup_) co_return;
    for (std::size_t i = 0; i < jumlah; ++i) antrian_.pop_front();
    byteAntrian_ -= total;
    inti_.lepasMemori(total);
    if (penuhSejak_ && !penuh()) penuhSejak_.reset();
    periksaLega();
  }
}

asio::awaitable<void> Tautan::jaga() {
  auto self = shared_from_this();
  const auto& a = inti_.atur();
  while (!tertutup_) {
    auto kini = Jam::now();
    if (kini >= tenggatJabat_) {
      tutup(susunTeks("jabat tangan melewati %v", a.jabat));
      break;
    }
    if (kini - terakhir_ >= a.diam) {
      tutup(susunTeks("tidak ada bingkai selama %v", a.diam));
      break;
    }
    if (penuhSejak_ && kini - *penuhSejak_ >= a.tertinggal) {
      ++inti_.statistik().lambatDitutup;
      tutup(susunTeks("penerima tertinggal lebih dari %v", a.tertinggal));
      break;
    }
    if (kini >= tenggatAkhir_) {
      tutup(alasanAkhir_);
      break;
    }
    if (kini >= pingBerikut_ && !akhiri_) {
      kirim(inti_.bingkaiPing());
      pingBerikut_ = kini + a.ping;
      continue;
    }
    auto berikut = std::min({tenggatJabat_, terakhir_ + a.diam, tenggatAkhir_,
                             akhiri_ ? Jam::time_point::max() : pingBerikut_});
    if (penuhSejak_) berikut = std::min(berikut, *penuhSejak_ + a.tertinggal);
    jaga_.expires_at(berikut);
    asio::error_code ec;
    co_await jaga_.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

}  // namespace kavra
