// The link's handshake, before its first frame: the dial of a link to another relay, a load
// balancer's PROXY header, TLS, and the upgrade exchange.
#include <array>

#include "dasar/format.h"
#include "relay/alamat_ip.h"
#include "relay/inti_relay.h"
#include "relay/kepala_proksi.h"
#include "relay/tautan.h"
#include "relay/upgrade_http.h"

namespace kavra {
namespace {

using asio::use_awaitable;

std::string teksEc(const asio::error_code& ec) {
  if (ec == asio::error::eof) return "ditutup oleh klien";
  return ec.message();
}

std::string teksAlamat(const asio::ip::address& a) {
  return a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
}

}  // namespace

bool Tautan::alamatDariProksi(std::string_view kepala) {
  // Without the header the proxy itself is the client.
  if (auto nilai = nilaiKepala(kepala, "X-Real-IP")) {
    asio::error_code ec;
    auto a = asio::ip::make_address(*nilai, ec);
    if (!ec) {
      alamat_ = teksAlamat(a) + " lewat " + alamat_;
      kunciAlamat_ = kavra::kunciAlamat(a);
    }
  }
  return inti_.hitungAlamat(*this, kunciAlamat_);
}

asio::awaitable<bool> Tautan::bacaUpgrade() {
  for (;;) {
    const std::string_view ada = pembaca_.ada();
    const std::size_t ujung = akhirKepalaHttp(ada);
    int status = 0;
    if (ujung != std::string_view::npos) {
      const std::string_view kepala = ada.substr(0, ujung);
      status = periksaUpgrade(kepala);
      // Only a trusted proxy's header counts; from anyone else it is ignored.
      if (status == 101 && lewatProksi_ && !alamatDariProksi(kepala)) status = 429;
      pembaca_.ambil(ujung);
    } else if (ada.size() >= kBatasKepalaHttp) {
      status = 431;
    }
    if (status != 0) {
      const std::string jawab = jawabanHttp(status);
      BingkaiKirim b;
      b.kepala.assign(jawab.begin(), jawab.end());
      kirim(std::move(b));
      if (status == 101) co_return true;
      // Half-close and drain, so the answer is not lost to a reset by unread request bytes.
      tutupSetelahKirim(susunTeks("upgrade ditolak dengan status %d", status));
      co_await buang();
      co_return false;
    }
    auto n = co_await pembaca_.isi();
    if (!n) {
      tutup("upgrade: " + n.error().teks);
      co_return false;
    }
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
    byteMasuk_ += (*k)->panjang;
    if (const auto& a = (*k)->klien) {
      alamat_ = teksAlamat(alamatPolos(*a)) + " lewat " + alamat_;
      kunciAlamat_ = kavra::kunciAlamat(alamatPolos(*a));
    }
    if (!inti_.hitungAlamat(*this, kunciAlamat_)) {
      tutup("batas tautan per alamat");
      co_return false;
    }
    co_return true;
  }
}

asio::awaitable<bool> Tautan::jabatTangan() {
  if (tertutup_) co_return false;
  // A link between relays holds large TLS buffers for its session: they count against the
  // relay's memory budget like the frames do.
  if (std::holds_alternative<std::unique_ptr<AliranTls>>(aliran_)) {
    if (!inti_.pesanMemori(AliranTls::memori())) {
      tutup(PembacaBingkai::kMemoriPenuh);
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
  } else if (auto* tls = std::get_if<SoketTls>(&aliran_)) {
    asio::error_code ec;
    co_await tls->async_handshake(asio::ssl::stream_base::server,
                                  asio::redirect_error(use_awaitable, ec));
    if (ec) {
      tutup("TLS: " + ec.message());
      co_return false;
    }
  }
  co_return true;
}

}  // namespace kavra
