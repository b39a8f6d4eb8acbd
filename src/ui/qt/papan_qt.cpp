#include "ui/qt/papan_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <memory>

namespace kavra {

namespace {

// The format a password manager offers beside a secret text, and its value for one.
constexpr const char* kJenisRahasia = "x-kde-passwordManagerHint";

// Runs `f` on the UI thread (at once when already there), waiting at most `batas` for it to start
// and then at most `batas` for it to end. False when it did not start in time (then `f` never
// runs) or did not end in time.
bool diUI(QObject* konteks, std::chrono::milliseconds batas, std::function<void()> f) {
  if (QThread::currentThread() == konteks->thread()) {
    f();
    return true;
  }
  struct Tugas {
    std::mutex mu;
    std::condition_variable cv;
    bool mulai = false, selesai = false, batal = false;
  };
  auto t = std::make_shared<Tugas>();
  QMetaObject::invokeMethod(
      konteks,
      [t, f = std::move(f)] {
        {
          std::lock_guard k(t->mu);
          if (t->batal) return;
          t->mulai = true;
        }
        f();
        std::lock_guard k(t->mu);
        t->selesai = true;
        t->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock k(t->mu);
  if (!t->cv.wait_for(k, batas, [&] { return t->mulai; })) {
    t->batal = true;
    return false;
  }
  // Started on the UI thread, where setting the clipboard waits on nothing; should it still not
  // end in time, the caller is told it failed (and pastes nothing).
  return t->cv.wait_for(k, batas, [&] { return t->selesai; });
}

QClipboard* papan() { return QGuiApplication::clipboard(); }

}  // namespace

PapanQt::PapanQt(std::chrono::milliseconds batas, QObject* induk) : QObject(induk), batas_(batas) {
  connect(papan(), &QClipboard::changed, this, [this](QClipboard::Mode m) {
    if (m == QClipboard::Clipboard) catatIsi();
  });
  catatIsi();
}

void PapanQt::catatIsi() {
  std::optional<std::string> teks;
  bool rahasia = false;
  QStringList jalur;
  if (const QMimeData* d = papan()->mimeData(QClipboard::Clipboard)) {
    if (d->hasText()) teks = d->text().toStdString();
    rahasia = d->hasFormat(kJenisRahasia) && d->data(kJenisRahasia).trimmed() == "secret";
    if (d->hasUrls()) {
      for (const QUrl& u : d->urls()) {
        if (u.isLocalFile() && !u.toLocalFile().isEmpty()) jalur << u.toLocalFile();
      }
    }
  }
  std::lock_guard k(mu_);
  ++nomor_;
  teks_ = std::move(teks);
  rahasia_ = rahasia;
  file_ = std::move(jalur);
}

std::int64_t PapanQt::nomor() {
  std::lock_guard k(mu_);
  return nomor_;
}

std::optional<std::string> PapanQt::baca() {
  std::lock_guard k(mu_);
  return rahasia_ ? std::nullopt : teks_;
}

bool PapanQt::atur(const std::string& teks) {
  return diUI(this, batas_, [this, teks] {
    papan()->setText(QString::fromStdString(teks), QClipboard::Clipboard);
    catatIsi();  // the record follows at once, whether or not the change was announced yet
  });
}

std::optional<std::vector<std::filesystem::path>> PapanQt::fileBaca() {
  std::lock_guard k(mu_);
  if (file_.isEmpty()) return std::nullopt;
  std::vector<std::filesystem::path> jalur;
  jalur.reserve(std::size_t(file_.size()));
  for (const QString& s : file_) jalur.emplace_back(s.toStdString());
  return jalur;
}

bool PapanQt::fileAtur(const std::vector<std::filesystem::path>& daftar) {
  return diUI(this, batas_, [this, daftar] {
    QList<QUrl> url;
    for (const auto& p : daftar) {
      if (!p.empty()) url << QUrl::fromLocalFile(QString::fromStdString(p.string()));
    }
    if (url.isEmpty()) {
      papan()->clear(QClipboard::Clipboard);
    } else {
      auto* d = new QMimeData;
      d->setUrls(url);
      QStringList teks{QStringLiteral("copy")};
      for (const QUrl& u : url) teks << QString::fromUtf8(u.toEncoded());
      d->setData(QStringLiteral("x-special/gnome-copied-files"), teks.join('\n').toUtf8());
      papan()->setMimeData(d, QClipboard::Clipboard);  // the clipboard takes ownership
    }
    catatIsi();
  });
}

}  // namespace kavra
