// Starts the real vevize-kavra program with its own data folder and checks what start-up leaves
// behind: the start line in the log and the kept application ID.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "bantu/tunggu_uji.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string baca(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the program until its log shows `baris` start lines, then stops it with SIGTERM.
int jalankanSampai(const fs::path& data, int baris) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (!v.starts_with("REMOTE_KAVRA_DATA=") && !v.starts_with("REMOTE_KAVRA_RELAY=")) {
      env.emplace_back(*e);
    }
  }
  env.push_back("REMOTE_KAVRA_DATA=" + data.string());
  // The host loop dials a closed loopback port, never the network.
  env.push_back("REMOTE_KAVRA_RELAY=tcp://127.0.0.1:1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char prog[] = KAVRA_PROGRAM;
  char* argv[] = {prog, nullptr};
  pid_t pid;
  EXPECT_EQ(::posix_spawn(&pid, prog, nullptr, nullptr, argv, envp.data()), 0);
  // Only start lines count: the host loop writes lines of its own meanwhile.
  auto hitung = [&] {
    std::string t = baca(data / "remote-kavra.log");
    int n = 0;
    for (std::size_t i = t.find(") mulai ("); i != std::string::npos;
         i = t.find(") mulai (", i + 1)) {
      ++n;
    }
    return n;
  };
  kavra::tungguSampai([&] { return hitung() >= baris; }, 30s, 10ms);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Mulai, BarisMulaiDanIdAplikasiBertahanSetelahMulaiUlang) {
  fs::path data = fs::temp_directory_path() / ("kavra-mulai-" + std::to_string(::getpid()));
  fs::remove_all(data);

  EXPECT_EQ(jalankanSampai(data, 1), 0) << "SIGTERM ends the program cleanly";
  std::string id = baca(data / "id.txt");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{20}"))) << id;
  struct stat st {};
  ASSERT_EQ(::stat((data / "remote-kavra.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string kunci = baca(data / "kunci-identitas.txt");
  EXPECT_NE(kunci, "") << "the identity key is made at the first start";
  ASSERT_EQ(::stat((data / "kunci-identitas.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(jalankanSampai(data, 2), 0);
  EXPECT_EQ(baca(data / "id.txt"), id) << "the ID is kept across starts";
  EXPECT_EQ(baca(data / "kunci-identitas.txt"), kunci) << "and the key";
  std::string log = baca(data / "remote-kavra.log");
  std::regex mulai(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Vevize Kavra 1\.1 \(2026-11-19a\) mulai \(Linux[^)]*\)\n)");
  std::size_t n = 0;
  for (std::sregex_iterator i(log.begin(), log.end(), mulai), e; i != e; ++i) ++n;
  EXPECT_EQ(n, 2u) << log;
  fs::remove_all(data);
}

}  // namespace
