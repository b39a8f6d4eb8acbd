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

#include "bantu/sertifikat_uji.h"
#include "relay/server_relay.h"
#include "sambung/sambung_tamu.h"

extern char** environ;

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* kNginx = "/usr/sbin/nginx";

// A loopback port that was free a moment ago.
std::uint16_t portBebas() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool bisaSambung(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

Hasil<Pesan> bacaBukanPing(SambunganRelay& s) {
  for (;;) {
    auto p = s.baca->Baca();
    if (!p || p->Jenis != "ping") return p;
  }
}

class NginxProksi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    sert_ = std::make_unique<SertifikatUji>();
    folder_ = sert_->folder() + "/nginx";
    fs::create_directories(folder_ + "/data");
    ::setenv("REMOTE_KAVRA_DATA", (folder_ + "/data").c_str(), 1);
    ::setenv("SSL_CERT_FILE", sert_->akarBerkas().c_str(), 1);
    ::setenv("SSL_CERT_DIR", sert_->folder().c_str(), 1);

    PengaturanRelay a;
    a.http = "127.0.0.1:0";
    a.ping = 30ms;
    a.statistik = 0ms;
    relay_ = std::make_unique<ServerRelay>(a);
    auto ok = relay_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;

    port_ = portBebas();
    const std::string conf = folder_ + "/nginx.conf";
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
    ASSERT_EQ(::posix_spawn(&pid_, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 500 && !bisaSambung(port_); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(bisaSambung(port_)) << "nginx did not start; see " << elog;
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    relay_.reset();
  }

  std::unique_ptr<SertifikatUji> sert_;
  std::string folder_;
  std::unique_ptr<ServerRelay> relay_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

TEST_F(NginxProksi, TuanTerdaftarDanPenontonBerpasanganLewatNginx) {
  const std::string alamat = "https://localhost:" + std::to_string(port_) + "/relay-sambung";
  auto tuan = sambungTamuKe({alamat}, {"remote", "kavr"},
                            {{"komputer", "meja-tuan"}, {"os", "Linux 12"}, {"kode_lama", ""}});
  ASSERT_TRUE(tuan) << tuan.error().teks;
  std::string kode = tuan->jawab.value("kode", "");
  ASSERT_EQ(kode.size(), 6u);

  auto penonton = sambungTamuKe(
      {alamat}, {"lihat"},
      {{"komputer", "meja-penonton"}, {"os", "Linux 13"}, {"kode", kode}, {"opsi", ""}});
  ASSERT_TRUE(penonton) << penonton.error().teks;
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
  EXPECT_EQ(relay_->statistik().sesi, 1);
}

}  // namespace
}  // namespace kavra
