#pragma once
// The system clipboard through Qt, installed by the shell as the platform's clipboard. Texts are
// plain text; file lists are file URLs (text/uri-list, and the copied-files list file managers
// read); a text whose program offers "x-kde-passwordManagerHint" = "secret" counts as secret.
//
// Reads never wait for the UI thread: on every change of the clipboard the UI thread records the
// change count, the text, the secret flag and the file list, and the reads answer from that
// record, from any thread. A write from another thread is carried to the UI thread and waits at
// most `batas` for it; when the UI thread has not started it by then it is dropped and the write
// answers false.
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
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
  std::int64_t nomor() override;
  std::optional<std::string> baca() override;
  bool atur(const std::string& teks) override;
  std::optional<std::vector<std::filesystem::path>> fileBaca() override;
  bool fileAtur(const std::vector<std::filesystem::path>& daftar) override;

 private:
  // Records the clipboard as it is now; UI thread.
  void catatIsi();

  std::chrono::milliseconds batas_;
  std::mutex mu_;  // guards the record below
  std::int64_t nomor_ = 0;
  std::optional<std::string> teks_;
  bool rahasia_ = false;
  QStringList file_;
};

}  // namespace kavra
