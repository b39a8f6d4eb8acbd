#pragma once
// A memory clipboard for tests, with the change counter of a real one. Safe from any task.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_asli.h"

namespace kavra {

class PapanUji : public PapanAsli {
 public:
  std::int64_t nomor() override;
  std::optional<std::string> baca() override;
  void atur(const std::string& teks) override;
  std::optional<std::vector<std::filesystem::path>> fileBaca() override;
  void fileAtur(const std::vector<std::filesystem::path>& daftar) override;

 private:
  std::mutex mu_;
  std::int64_t nomor_ = 0;
  std::optional<std::string> teks_;
  std::optional<std::vector<std::filesystem::path>> file_;
};

}  // namespace kavra
