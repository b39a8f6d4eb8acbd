// The program's command line: --help and --version answer and end, anything else is refused,
// and the program itself answers so from the shell.
#include "app/argumen_program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dasar/versi.h"

namespace kavra {
namespace {

// Each row pairs an argument list with the expected request, or with nullopt when parsing must
// fail. For example, {"-platform", "xcb"} fails on "-platform" as unknown, and {"--help",
// "--version"} fails because the flags are combined.
TEST(ArgumenProgram, TabelArgumen) {
  const struct {
    std::vector<std::string> argumen;
    std::optional<PerintahProgram> hasil;  // nullopt: refused
  } kasus[] = {
      {{}, PerintahProgram::Jalan},
      {{"--help"}, PerintahProgram::Bantuan},
      {{"-h"}, PerintahProgram::Bantuan},
      {{"--version"}, PerintahProgram::Versi},
      {{"--verbose"}, std::nullopt},
      {{"-platform", "xcb"}, std::nullopt},
      {{"--help", "--version"}, std::nullopt},
      {{"123456"}, std::nullopt},
  };
  for (const auto& k : kasus) {
    auto r = uraiArgumenProgram(k.argumen);
    // The first argument is printed so that a failing row can be identified; an empty list prints
    // nothing.
    EXPECT_EQ(r.has_value(), k.hasil.has_value()) << (k.argumen.empty() ? "" : k.argumen[0]);
    if (r && k.hasil) {
      EXPECT_EQ(*r, *k.hasil);
    }
  }
  // An unknown argument's error text must contain that argument, since main prints this text to
  // the user.
  EXPECT_NE(
      uraiArgumenProgram(std::vector<std::string>{"--verbose"}).error().teks.find("--verbose"),
      std::string::npos);
}

// Output and exit status of the program run with `argumen`.
std::pair<std::string, int> jalankan(const std::string& argumen) {
  // KAVRA_PROGRAM is the built program's path. stderr is merged into the pipe, so the error
  // message is captured together with the help text.
  std::string perintah = std::string(KAVRA_PROGRAM) + " " + argumen + " 2>&1";
  FILE* f = ::popen(perintah.c_str(), "r");
  std::string keluar;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) keluar.append(buf, n);
  const int st = ::pclose(f);
  // pclose gives the wait status; -1 marks a program that did not exit normally, for example one
  // ended by a signal.
  return {keluar, WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

TEST(ArgumenProgram, ProgramMenjawabDanBerhenti) {
  auto [bantuan, kodeBantuan] = jalankan("--help");
  EXPECT_EQ(kodeBantuan, 0);
  // The help text must name these variables and the --version option.
  for (const char* v : {"REMOTE_KAVRA_RELAY", "REMOTE_KAVRA_RELAY_POLOS", "REMOTE_KAVRA_DATA",
                        "REMOTE_KAVRA_PLATFORM", "SSL_CERT_FILE", "--version"}) {
    EXPECT_NE(bantuan.find(v), std::string::npos) << v;
  }
  auto [versi, kodeVersi] = jalankan("--version");
  EXPECT_EQ(kodeVersi, 0);
  EXPECT_EQ(versi, std::string(kVersi) + "\n");
  auto [salah, kodeSalah] = jalankan("--bogus");
  // Exit code 2 is what main returns after printing the parse error followed by the help text.
  EXPECT_EQ(kodeSalah, 2);
  EXPECT_NE(salah.find("argumen tidak dikenal: \"--bogus\""), std::string::npos) << salah;
}

}  // namespace
}  // namespace kavra
