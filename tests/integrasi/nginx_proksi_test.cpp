// The relay behind Debian's nginx: nginx ends TLS on loopback and hands the upgrade exchange to
// the relay's plain HTTP listener; a host registers and a viewer pairs through it with the real
// relay-link client. Skipped when nginx is not installed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bantu/port_uji.h"
#include "bantu/sambung_uji.h"
#include "bantu/tunggu_uji.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"

// Passed to posix_spawn so nginx starts with the test process's environment.
extern char** environ;

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// SetUp skips the whole test when nothing exists at this path, before any relay or folder is
// created.
const char* kNginx = "/usr/sbin/nginx";

// Starts a relay with only a plain HTTP listener, then an nginx child that ends TLS on a free
// loopback port and forwards /relay-sambung to that listener. TearDown stops them in the reverse
// order.
class NginxProksiUji : public SambungUji {
 protected:
  void SetUp() override {
    if (!fs::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    SambungUji::SetUp();
    folder_ = sert_->folder() + "/nginx";
    fs::create_directories(folder_);

    PengaturanRelay a;
    // Port 0 lets the system choose; the config below reads the chosen port back through
    // relay_->port(JenisDengar::Http), so mulai must have succeeded first.
    a.http = "127.0.0.1:0";
    a.ping = 30ms;
    a.statistik = 0ms;
    relay_ = std::make_unique<ServerRelay>(a);
    auto ok = relay_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;

    port_ = portBebas();
    const std::string conf = folder_ + "/nginx.conf";
    // "daemon off" and "master_process off" keep nginx as the one spawned process, so the pid from
    // posix_spawn is the process TearDown signals. Every writable path points into folder_.
    // HTTP/1.1 with the Upgrade and Connection headers lets the upgrade exchange pass through, and
    // unbuffered proxying passes each frame on as it arrives.
    std::ofstream(conf) << "daemon off;\nmaster_process off;\npid " << folder_
                        << "/nginx.pid;\nerror_log " << folder_ << "/error.log;\n"
                        << "events {}\nhttp {\n  access_log off;\n"
                        << "  client_body_temp_path " << folder_ << ";\n"
                        << "  proxy_temp_path " << folder_ << ";\n"
                        << "  fastcgi_temp_path " << folder_ << ";\n"
                        << "  uwsgi_temp_path " << folder_ << ";\n"
                        << "  scgi_temp_path " << folder_ << ";\n"
                        << "  server {\n    listen 127.0.0.1:" << port_ << " ssl;\n"
                        << "    server_name localhost;\n"
                        << "    ssl_certificate " << sert_->localhost().rantai << ";\n"
                        << "    ssl_certificate_key " << sert_->localhost().kunci << ";\n"
                        << "    location /relay-sambung {\n"
                        << "      proxy_pass http://127.0.0.1:" << relay_->port(JenisDengar::Http)
                        << ";\n"
                        << "      proxy_http_version 1.1;\n"
                        << "      proxy_set_header Upgrade $http_upgrade;\n"
                        << "      proxy_set_header Connection \"upgrade\";\n"
                        << "      proxy_set_header Host $host;\n"
                        << "      proxy_set_header X-Real-IP $remote_addr;\n"
                        << "      proxy_buffering off;\n"
                        << "      proxy_read_timeout 1h;\n      proxy_send_timeout 1h;\n"
                        << "    }\n  }\n}\n";
    std::string elog = folder_ + "/error.log";
    const char* argv[] = {kNginx,       "-p", folder_.c_str(), "-e",
                          elog.c_str(), "-c", conf.c_str(),    nullptr};
    // The const_cast only matches posix_spawn's char* const[] parameter; the strings themselves
    // stay unchanged.
    ASSERT_EQ(::posix_spawn(&pid_, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Polls every 10ms for up to 5s. The result is checked on the next line instead, so a timeout
    // fails with a pointer to nginx's error log.
    tungguSampai([&] { return bisaSambung(port_); }, 5s, 10ms);
    ASSERT_TRUE(bisaSambung(port_)) << "nginx did not start; see " << elog;
  }

  void TearDown() override {
    // pid_ stays 0 when SetUp skipped or failed before spawning, so no process is signalled.
    // waitpid reaps the child before the relay goes away.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    relay_.reset();
  }

  std::string folder_;
  std::unique_ptr<ServerRelay> relay_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

TEST_F(NginxProksiUji, TuanTerdaftarDanPenontonBerpasanganLewatNginx) {
  // The host and viewer connect to nginx's TLS port, never to the relay's own listener.
  const std::string alamat = "https://localhost:" + std::to_string(port_) + "/relay-sambung";
  auto tuan = sambungTamuKe({alamat}, {"remote", "kavr"},
                            {{"komputer", "meja-tuan"}, {"os", "Linux 12"}, {"kode_lama", ""}});
  ASSERT_TRUE(tuan) << tuan.error().teks;
  // Registration answers with a six-character code, which the viewer then uses to pair with this
  // host.
  std::string kode = tuan->jawab.value("kode", "");
  ASSERT_EQ(kode.size(), 6u);

  auto penonton = sambungTamuKe(
      {alamat}, {"lihat"},
      {{"komputer", "meja-penonton"}, {"os", "Linux 13"}, {"kode", kode}, {"opsi", ""}});
  ASSERT_TRUE(penonton) << penonton.error().teks;
  // Pairing makes the relay send the host "remote_mulai" carrying the session ID; reads skip the
  // relay's pings.
  auto mulai = bacaBukanPing(*tuan);
  ASSERT_TRUE(mulai) << mulai.error().teks;
  ASSERT_EQ(mulai->Jenis, "remote_mulai");

  // A frame each way through the proxy.
  Pesan info;
  info.Jenis = "remote_info";
  info.ID = mulai->ID;
  info.Teks = "lewat nginx";
  ASSERT_TRUE(tuan->tulis->Tulis(info));
  auto p = bacaBukanPing(*penonton);
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Teks, "lewat nginx");
  Pesan masukan;
  masukan.Jenis = "remote_input";
  masukan.Teks = R"({"t":"m"})";
  ASSERT_TRUE(penonton->tulis->Tulis(masukan));
  auto q = bacaBukanPing(*tuan);
  ASSERT_TRUE(q) << q.error().teks;
  EXPECT_EQ(q->Jenis, "remote_input");
  EXPECT_EQ(q->ID, mulai->ID);
  // Exactly one session was counted for this pairing.
  EXPECT_EQ(relay_->statistik().sesi, 1);
}

}  // namespace
}  // namespace kavra
