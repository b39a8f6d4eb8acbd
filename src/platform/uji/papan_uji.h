#pragma once
// A memory clipboard for tests, with the change counter of a real one. Safe from any task.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_asli.h"

namespace kavra {

class PapanUji : public PapanAsli {
 public:
  ~PapanUji() override;

  // A copied text that its program marked as secret: baca() does not give it.
  void aturRahasia(const std::string& teks);
  // Makes the setters behave like a provider whose clipboard lives on a busy UI thread: the
  // change is applied `tunda` later on another task, and the setter waits at most `batas` for it
  // (when that passes first the change is dropped and the setter answers false). Zero `tunda`
  // applies at once.
  void aturLambat(std::chrono::milliseconds tunda, std::chrono::milliseconds batas);

  std::int64_t nomor() override;
  std::optional<std::string> baca() override;
  bool atur(const std::string& teks) override;
  std::optional<std::vector<std::filesystem::path>> fileBaca() override;
  bool fileAtur(const std::vector<std::filesystem::path>& daftar) override;

 private:
  // Applies `ubah` under mu_, at once or as aturLambat says.
  template <typename F>
  bool ubah(F ubah);

  std::mutex mu_;
  std::int64_t nomor_ = 0;
  std::optional<std::string> teks_;
  bool rahasia_ = false;
  std::optional<std::vector<std::filesystem::path>> file_;
  std::chrono::milliseconds tunda_{0}, batas_{0};
  std::vector<std::jthread> lambat_;
};

}  // namespace kavra
