/*
 * Renders the relay's statistics as Prometheus text and serves them through a one-request HTTP
 * handler. teksMetrik loads each atomic of StatistikRelay and appends HELP and TYPE lines followed
 * by samples; listener, direction and refusal-reason series are written in loops over fixed sets.
 * The node and Redis families are written only when redisSehat is not negative. layaniMetrik reads
 * one request head under a time limit, answers 200 with the text for GET /metrics, 400 when the
 * read fails and 404 otherwise, then closes the socket.
 */
#include "relay/metrik.h"

#include <memory>

#include "dasar/format.h"
#include "relay/jenis_dengar.h"

namespace kavra {
namespace {

// Writes one family with a single unlabeled sample; nama "x", jenis "gauge" and value 5 give "#
// HELP x ...", "# TYPE x gauge" and "x 5".
void tambah(std::string& t, const char* nama, const char* jenis, const char* bantuan,
            std::int64_t nilai) {
  t += susunTeks("# HELP %s %s\n# TYPE %s %s\n%s %d\n", nama, bantuan, nama, jenis, nama, nilai);
}

// Loads the counter and converts it to the signed 64-bit value passed to the %d format of
// susunTeks.
std::int64_t nilai(const std::atomic<std::uint64_t>& a) {
  return static_cast<std::int64_t>(a.load());
}

// A counter with one series per direction.
void duaArah(std::string& t, const char* nama, const char* bantuan, const char* arah1,
             const std::atomic<std::uint64_t>& nilai1, const char* arah2,
             const std::atomic<std::uint64_t>& nilai2) {
  // One HELP and TYPE pair heads both samples, so the two directions form a single family told
  // apart by the direction label.
  t += susunTeks("# HELP %s %s\n# TYPE %s counter\n", nama, bantuan, nama);
  t += susunTeks("%s{direction=\"%s\"} %d\n", nama, arah1, nilai(nilai1));
  t += susunTeks("%s{direction=\"%s\"} %d\n", nama, arah2, nilai(nilai2));
}

}  // namespace

std::string teksMetrik(const StatistikRelay& s) {
  std::string t;
  t += "# HELP kavra_relay_links Open links by listener.\n# TYPE kavra_relay_links gauge\n";
  // Each value is indexed by the listener's enum value; the second loop walks the same five
  // listeners in the same order.
  for (auto j : {JenisDengar::Tcp, JenisDengar::Tls, JenisDengar::Https, JenisDengar::Http,
                 JenisDengar::Simpul}) {
    t += susunTeks("kavra_relay_links{listener=\"%s\"} %d\n", namaDengar(j),
                   s.tautanDengar[static_cast<std::size_t>(j)].load());
  }
  t += "# HELP kavra_relay_links_total Links accepted since start by listener.\n"
       "# TYPE kavra_relay_links_total counter\n";
  for (auto j : {JenisDengar::Tcp, JenisDengar::Tls, JenisDengar::Https, JenisDengar::Http,
                 JenisDengar::Simpul}) {
    t += susunTeks("kavra_relay_links_total{listener=\"%s\"} %d\n", namaDengar(j),
                   nilai(s.tautanDengarTotal[static_cast<std::size_t>(j)]));
  }
  tambah(t, "kavra_relay_hosts", "gauge", "Hosts registered under a code.", s.tuan.load());
  tambah(t, "kavra_relay_viewers", "gauge", "Viewers admitted to a session.", s.penonton.load());
  tambah(t, "kavra_relay_sessions", "gauge", "Sessions running.", s.sesi.load());
  tambah(t, "kavra_relay_sessions_total", "counter", "Sessions started since start.",
         nilai(s.sesiTotal));
  duaArah(t, "kavra_relay_forwarded_frames_total", "Frames forwarded, by direction.",
          "host_to_viewer", s.bingkaiKePenonton, "viewer_to_host", s.bingkaiKeTuan);
  duaArah(t, "kavra_relay_forwarded_bytes_total", "Bytes of frames forwarded, by direction.",
          "host_to_viewer", s.byteKePenonton, "viewer_to_host", s.byteKeTuan);
  tambah(t, "kavra_relay_received_bytes_total", "counter", "Bytes read from all links.",
         nilai(s.byteMasuk));
  tambah(t, "kavra_relay_sent_bytes_total", "counter", "Bytes written to all links.",
         nilai(s.byteKeluar));
  tambah(t, "kavra_relay_dropped_frames_total", "counter",
         "Frames dropped (unknown kind, foreign session, unreadable).", nilai(s.dibuang));
  t += "# HELP kavra_relay_refusals_total Greetings and frames refused, by reason.\n"
       "# TYPE kavra_relay_refusals_total counter\n";
  // One series for each AlasanTolak value from 0 up to kJumlahAlasan - 1, labeled with namaAlasan.
  for (std::size_t i = 0; i < kJumlahAlasan; ++i) {
    t += susunTeks("kavra_relay_refusals_total{reason=\"%s\"} %d\n",
                   namaAlasan(static_cast<AlasanTolak>(i)), nilai(s.tolak[i]));
  }
  tambah(t, "kavra_relay_lookup_limit_trips_total", "counter",
         "Times an address used up its failed code look-ups.", nilai(s.batasCariKena));
  tambah(t, "kavra_relay_address_cap_closed_total", "counter",
         "Links closed at once because their address held too many links.",
         nilai(s.batasAlamatKena));
  tambah(t, "kavra_relay_slow_consumers_closed_total", "counter",
         "Links closed because their send queue stayed over its mark.", nilai(s.lambatDitutup));
  tambah(t, "kavra_relay_memory_bytes", "gauge",
         "Bytes held in frames being read and in send queues.", s.memori.load());
  tambah(t, "kavra_relay_memory_budget_bytes", "gauge", "The memory budget in force.",
         s.anggaran.load());
  tambah(t, "kavra_relay_remembered_codes", "gauge", "Codes kept for their last application ID.",
         s.kodeIngat.load());
  // A negative redisSehat ends the text here, leaving out the node and Redis families; otherwise
  // its value is written as kavra_relay_redis_up.
  if (s.redisSehat.load() < 0) return t;
  duaArah(t, "kavra_relay_node_forwarded_frames_total",
          "Frames forwarded through links to other relays, by direction.", "to_node",
          s.bingkaiKeSimpul, "from_node", s.bingkaiDariSimpul);
  duaArah(t, "kavra_relay_node_forwarded_bytes_total",
          "Bytes forwarded through links to other relays, by direction.", "to_node", s.byteKeSimpul,
          "from_node", s.byteDariSimpul);
  tambah(t, "kavra_relay_redis_round_trips_total", "counter", "Redis commands answered or failed.",
         nilai(s.redisPulangPergi));
  tambah(t, "kavra_relay_redis_errors_total", "counter",
         "Redis commands that failed (unreachable, time-out, error reply).", nilai(s.redisGalat));
  tambah(t, "kavra_relay_redis_up", "gauge", "1 while Redis answers, 0 while it does not.",
         s.redisSehat.load());
  return t;
}

asio::awaitable<void> layaniMetrik(asio::ip::tcp::socket soket, const StatistikRelay& s,
                                   std::chrono::milliseconds batas) {
  auto ex = co_await asio::this_coro::executor;
  // The timer and the socket live in shared_ptrs captured by the timer's handler; when the limit
  // expires before the exchange ends, the handler closes the socket, which ends a pending read or
  // write with an error.
  auto jam = std::make_shared<asio::steady_timer>(ex, batas);
  auto sok = std::make_shared<asio::ip::tcp::socket>(std::move(soket));
  jam->async_wait([sok](const asio::error_code& ec) {
    asio::error_code abaikan;
    if (!ec) sok->close(abaikan);
  });
  std::string masuk;
  asio::error_code ec;
  // Reads up to the blank line that ends the headers, with the buffer capped at 8192 bytes; a
  // longer head, a peer that closes, or the timer closing the socket sets ec and leads to the 400
  // answer.
  co_await asio::async_read_until(*sok, asio::dynamic_buffer(masuk, 8192), "\r\n\r\n",
                                  asio::redirect_error(asio::use_awaitable, ec));
  std::string jawab;
  if (ec) {
    jawab = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else if (masuk.starts_with("GET /metrics ") || masuk.starts_with("GET /metrics?")) {
    auto badan = teksMetrik(s);
    jawab = susunTeks(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
        "Content-Length: %d\r\nConnection: close\r\n\r\n",
        badan.size());
    jawab += badan;
  } else {
    jawab = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  // A socket already closed by the timer is not written to.
  if (sok->is_open()) {
    co_await asio::async_write(*sok, asio::buffer(jawab),
                               asio::redirect_error(asio::use_awaitable, ec));
  }
  // Cancelling makes the handler run with an error, so it leaves the socket alone; shutdown and
  // close then put any error into ec, where it is ignored.
  jam->cancel();
  sok->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  sok->close(ec);
}

}  // namespace kavra
