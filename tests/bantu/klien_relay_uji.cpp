/*
 * A test client of the relay that connects to a loopback port over plain TCP or TLS and runs every
 * socket operation on one io_context under a time limit. Isi holds that io_context, the TLS
 * context, the socket (plain, or a TLS stream around it) and a buffer of received bytes not yet
 * consumed. isiLagi appends to that buffer, and bacaBingkai, bacaKepalaHttp and tungguTutup take
 * from its front, so a test can read an HTTP header and then the frames after it from the same
 * bytes. Every send ends in kirimMentah, which kirim, kirimTeks and kirimBiner feed with encoded
 * bytes, and the two greetings send one "halo_tamu" record and wait for the reply.
 */
#include "bantu/klien_relay_uji.h"

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "protokol/bingkai.h"

namespace kavra {

using asio::ip::tcp;

// Per-client state kept out of the header. The variant starts as a plain socket; tls() replaces it
// with a TLS stream that wraps the already connected socket.
struct KlienRelayUji::Isi {
  asio::io_context io;
  asio::ssl::context ctx{asio::ssl::context::tls_client};
  // Alternative 0 is plain TCP and alternative 1 is TLS; soket() and the std::visit calls cover
  // both.
  std::variant<tcp::socket, asio::ssl::stream<tcp::socket>> s{std::in_place_index<0>, io};
  std::vector<std::uint8_t> buf;

  // Gives the TCP socket under either alternative, so cancel and fd() behave the same for plain
  // and TLS links.
  tcp::socket& soket() {
    if (auto* t = std::get_if<1>(&s)) return t->next_layer();
    return std::get<0>(s);
  }

  // Runs one asynchronous operation to its end or to `batas`; a late one is cancelled.
  template <class Mulai>
  asio::error_code jalankan(Mulai mulai, ms batas, std::size_t* n = nullptr) {
    // Stays empty until the completion handler has run, which is how a completed operation is told
    // apart from one that ran out of time.
    std::optional<asio::error_code> hasil;
    mulai([&](asio::error_code ec, std::size_t k) {
      hasil = ec;
      if (n) *n = k;
    });
    // run_for returns at once on an io_context that a previous run stopped, so it is restarted
    // before each operation.
    io.restart();
    io.run_for(batas);
    // On time-out the socket is cancelled and the loop is run until the cancelled handler has
    // fired, so the handler has finished with `hasil` and `n` before they go out of scope.
    if (!hasil) {
      asio::error_code ec;
      soket().cancel(ec);
      io.restart();
      io.run();
      return asio::error::timed_out;
    }
    return *hasil;
  }
};

KlienRelayUji::KlienRelayUji(std::unique_ptr<Isi> isi) : isi_(std::move(isi)) {}
KlienRelayUji::~KlienRelayUji() = default;

std::unique_ptr<KlienRelayUji> KlienRelayUji::tcp(std::uint16_t port, const std::string& dari) {
  auto isi = std::make_unique<Isi>();
  auto& s = std::get<0>(isi->s);
  asio::error_code ec;
  s.open(tcp::v4(), ec);
  // Binding to `dari` with port 0 fixes the source address and lets the system pick the port, so
  // the relay sees a peer other than 127.0.0.1.
  if (!dari.empty()) s.bind(tcp::endpoint(asio::ip::make_address(dari), 0), ec);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  // Disables Nagle so small frames go out at once; a failure here is ignored.
  s.set_option(tcp::no_delay(true), ec);
  return std::unique_ptr<KlienRelayUji>(new KlienRelayUji(std::move(isi)));
}

// Connects plainly first, then moves the socket into the TLS stream and handshakes within 5
// seconds; a failed connect or handshake gives nullptr.
std::unique_ptr<KlienRelayUji> KlienRelayUji::tls(std::uint16_t port, const std::string& caBerkas) {
  auto isi = std::make_unique<Isi>();
  asio::error_code ec;
  isi->ctx.load_verify_file(caBerkas, ec);
  isi->ctx.set_verify_mode(asio::ssl::verify_peer, ec);
  tcp::socket s(isi->io);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  s.set_option(tcp::no_delay(true), ec);
  auto& t = isi->s.emplace<1>(std::move(s), isi->ctx);
  // Sets the TLS server name on the OpenSSL handle before the handshake, and the next line also
  // requires the certificate to match that name.
  SSL_set_tlsext_host_name(t.native_handle(), "localhost");
  t.set_verify_callback(asio::ssl::host_name_verification("localhost"));
  ec = isi->jalankan(
      [&](auto h) {
        // The handshake handler gets only an error code, so it is adapted to jalankan's (error,
        // count) form with a count of 0.
        t.async_handshake(asio::ssl::stream_base::client,
                          [h](asio::error_code e) mutable { h(e, 0); });
      },
      ms(5000));
  if (ec) return nullptr;
  return std::unique_ptr<KlienRelayUji>(new KlienRelayUji(std::move(isi)));
}

bool KlienRelayUji::kirimMentah(std::span<const std::uint8_t> b) {
  auto ec = isi_->jalankan(
      [&](auto h) {
        // async_write keeps writing until all of `b` has gone; `b` outlives the write because
        // jalankan does not return before the handler has run.
        std::visit([&](auto& s) { asio::async_write(s, asio::buffer(b.data(), b.size()), h); },
                   isi_->s);
      },
      ms(5000));
  return !ec;
}

bool KlienRelayUji::kirimTeks(const std::string& t) {
  // Sends the string's bytes with no frame prefix, for tests that need text that is not a frame.
  return kirimMentah(std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
}

bool KlienRelayUji::kirim(const Pesan& p) {
  // An encoding failure returns false without writing anything.
  auto b = bingkaiJson(p);
  return b && kirimMentah(*b);
}

bool KlienRelayUji::kirimBiner(const std::string& jenis, std::uint64_t id,
                               std::span<const std::uint8_t> bin) {
  auto k = kepalaBiner(jenis, id, bin.size());
  if (!k) return false;
  // The payload follows the binary header in the same buffer, so both go out in one write.
  k->insert(k->end(), bin.begin(), bin.end());
  return kirimMentah(*k);
}

// Reads once, at most 64 KiB, and appends what came to buf. A time-out fails with the timed_out
// message and a closed link with the read's error, and tungguTutup tells these apart by that text.
Hasil<std::size_t> KlienRelayUji::isiLagi(ms batas) {
  std::uint8_t tmp[65536];
  std::size_t n = 0;
  auto ec = isi_->jalankan(
      [&](auto h) {
        std::visit([&](auto& s) { s.async_read_some(asio::buffer(tmp), h); }, isi_->s);
      },
      batas, &n);
  if (ec) return gagal(ec.message());
  isi_->buf.insert(isi_->buf.end(), tmp, tmp + n);
  return n;
}

Hasil<BingkaiUji> KlienRelayUji::bacaBingkai(ms batas) {
  // One deadline covers the whole frame: each read gets only the time still left, so a frame that
  // arrives in pieces cannot stretch the wait.
  auto akhir = std::chrono::steady_clock::now() + batas;
  auto& buf = isi_->buf;
  for (;;) {
    if (buf.size() >= kPanjangPrefix) {
      // The length comes from the first five bytes, byte 4 is handed to uraiBadan and the body
      // starts at byte 5; if the prefix announces 10, a 12-byte buffer waits for more, while 18
      // bytes yield a 15-byte frame and leave 3 buffered.
      std::size_t l = panjangDariPrefix(std::span<const std::uint8_t, 5>(buf.data(), 5));
      if (buf.size() >= kPanjangPrefix + l) {
        BingkaiUji b;
        b.mentah.assign(buf.begin(), buf.begin() + static_cast<long>(kPanjangPrefix + l));
        // Only this frame's bytes leave the buffer; anything after it waits for the next call.
        buf.erase(buf.begin(), buf.begin() + static_cast<long>(kPanjangPrefix + l));
        auto badan =
            std::make_shared<std::vector<std::uint8_t>>(b.mentah.begin() + 5, b.mentah.end());
        auto p = uraiBadan(b.mentah[4], badan);
        // The bad frame's bytes are already removed, so the next call starts at the following
        // frame.
        if (!p) return gagal(p.error());
        b.pesan = std::move(*p);
        return b;
      }
    }
    auto sisa = std::chrono::duration_cast<ms>(akhir - std::chrono::steady_clock::now());
    if (sisa <= ms(0)) return gagal("waktu habis");
    if (auto n = isiLagi(sisa); !n) return gagal(n.error());
  }
}

Hasil<Pesan> KlienRelayUji::baca(ms batas) {
  for (;;) {
    // Each call gets the full `batas` again, so a stream of "ping" frames can keep this waiting
    // longer than `batas`.
    auto b = bacaBingkai(batas);
    if (!b) return gagal(b.error());
    if (b->pesan.Jenis != "ping") return b->pesan;
  }
}

Pesan KlienRelayUji::ambil(ms batas) {
  auto p = baca(batas);
  if (p) return *p;
  Pesan g;
  g.Jenis = "galat: " + p.error().teks;
  return g;
}

Hasil<std::string> KlienRelayUji::bacaKepalaHttp(ms batas) {
  auto& buf = isi_->buf;
  for (;;) {
    std::string_view ada(reinterpret_cast<const char*>(buf.data()), buf.size());
    // The header ends at the first blank line; it is returned with its CRLF CRLF, and the bytes
    // after it stay in buf for bacaBingkai.
    auto i = ada.find("\r\n\r\n");
    if (i != std::string_view::npos) {
      std::string kepala(ada.substr(0, i + 4));
      buf.erase(buf.begin(), buf.begin() + static_cast<long>(i + 4));
      return kepala;
    }
    // Unlike bacaBingkai, every read here gets the full `batas` rather than what is left of it.
    if (auto n = isiLagi(batas); !n) return gagal(n.error());
  }
}

bool KlienRelayUji::tungguTutup(ms batas) {
  auto akhir = std::chrono::steady_clock::now() + batas;
  for (;;) {
    auto sisa = std::chrono::duration_cast<ms>(akhir - std::chrono::steady_clock::now());
    if (sisa <= ms(0)) return false;
    auto n = isiLagi(sisa);
    // Any read failure other than a time-out (end of stream, reset) counts as the relay closing
    // the link; the comparison is on message text because Hasil carries only text.
    if (!n) return n.error().teks != asio::error_code(asio::error::timed_out).message();
    // Data that arrives before the close is discarded.
    isi_->buf.clear();
  }
}

// With TLS this is the socket beneath the encryption, so bytes written to it go out unencrypted.
int KlienRelayUji::fd() { return isi_->soket().native_handle(); }

namespace {
// Reads the next record that is not "ping": "siap" yields its text, any other kind yields its Teks
// as the error.
Hasil<std::string> jawabSalam(KlienRelayUji& k) {
  auto p = k.baca();
  if (!p) return gagal(p.error());
  if (p->Jenis != "siap") return gagal(p->Teks);
  return p->Teks;
}
}  // namespace

Hasil<std::string> KlienRelayUji::salamTuan(const std::string& toko, const std::string& kodeLama,
                                            const std::string& komputer) {
  Pesan p;
  p.Jenis = "halo_tamu";
  p.Versi = "uji";
  p.Toko = toko;
  p.Fitur = {"remote", "kavr"};
  // Teks carries the host's details as a JSON string inside the record.
  p.Teks = nlohmann::json{
      {"kode_lama", kodeLama},
      {"komputer", komputer},
      {"os", "Linux Uji"},
      {"pengguna",
       "budi"}}.dump();
  if (!kirim(p)) return gagal("tulis salam gagal");
  return jawabSalam(*this);
}

Hasil<std::string> KlienRelayUji::salamPenonton(const std::string& kode, const std::string& opsi,
                                                const std::string& komputer) {
  Pesan p;
  p.Jenis = "halo_tamu";
  p.Versi = "uji";
  // A viewer greets with the same record kind as a host but with this fixed Toko and the "lihat"
  // feature; the code and option travel in the JSON text.
  p.Toko = "KAVR!penonton";
  p.Fitur = {"lihat"};
  p.Teks = nlohmann::json{
      {"kode", kode},
      {"komputer", komputer},
      {"opsi", opsi},
      {"os", "Linux Penonton"},
      {"pengguna",
       "ani"}}.dump();
  if (!kirim(p)) return gagal("tulis salam gagal");
  return jawabSalam(*this);
}

}  // namespace kavra
