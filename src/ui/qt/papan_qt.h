#pragma once
// The system clipboard through Qt, installed by the shell as the platform's clipboard. Texts are
// plain text; file lists are file URLs (text/uri-list, and the copied-files list file managers
// read). Calls from other threads are carried to the UI thread and wait at most `batas` for it;
// when it does not answer in time a read gives none and a write is left queued.
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_asli.h"

namespace kavra {

class PapanQt : public QObject, public PapanAsli {
  Q_OBJECT
 public:
  // Create on the UI thread after the QApplication exists.
  explicit PapanQt(std::chrono::milliseconds batas = std::chrono::milliseconds(2000),
                   QObject* induk = nullptr);

  // Counts every change of the clipboard seen by this process, its own included.
  std::int64_t nomor() override { return nomor_.load(); }
  std::optional<std::string> baca() override;
  void atur(const std::string& teks) override;
  std::optional<std::vector<std::filesystem::path>> fileBaca() override;
  void fileAtur(const std::vector<std::filesystem::path>& daftar) override;

 private:
  std::chrono::milliseconds batas_;
  std::atomic<std::int64_t> nomor_{0};
};

}  // namespace kavra
