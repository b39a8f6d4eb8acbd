#include "ui/qt/papan_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kavra {

namespace {

// Runs `f` on the UI thread (at once when already there) and waits at most `batas` for its
// result; none when the UI thread did not run it in time.
template <typename T>
std::optional<T> diUI(QObject* konteks, std::chrono::milliseconds batas, std::function<T()> f) {
  if (QThread::currentThread() == konteks->thread()) return f();
  struct Hasil {
    std::mutex mu;
    std::condition_variable cv;
    bool selesai = false;
    std::optional<T> nilai;
  };
  auto h = std::make_shared<Hasil>();
  QMetaObject::invokeMethod(
      konteks,
      [h, f = std::move(f)] {
        T v = f();
        std::lock_guard kunci(h->mu);
        h->nilai = std::move(v);
        h->selesai = true;
        h->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock kunci(h->mu);
  h->cv.wait_for(kunci, batas, [&] { return h->selesai; });
  return std::move(h->nilai);
}

void jalankanDiUI(QObject* konteks, std::function<void()> f) {
  if (QThread::currentThread() == konteks->thread()) {
    f();
  } else {
    QMetaObject::invokeMethod(konteks, std::move(f), Qt::QueuedConnection);
  }
}

QClipboard* papan() { return QGuiApplication::clipboard(); }

}  // namespace

PapanQt::PapanQt(std::chrono::milliseconds batas, QObject* induk) : QObject(induk), batas_(batas) {
  connect(papan(), &QClipboard::changed, this, [this](QClipboard::Mode m) {
    if (m == QClipboard::Clipboard) nomor_.fetch_add(1);
  });
}

std::optional<std::string> PapanQt::baca() {
  auto r = diUI<std::optional<std::string>>(this, batas_, [] {
    const QMimeData* d = papan()->mimeData(QClipboard::Clipboard);
    if (!d || !d->hasText()) return std::optional<std::string>();
    return std::optional<std::string>(d->text().toStdString());
  });
  return r ? *r : std::nullopt;
}

void PapanQt::atur(const std::string& teks) {
  jalankanDiUI(this,
               [teks] { papan()->setText(QString::fromStdString(teks), QClipboard::Clipboard); });
}

std::optional<std::vector<std::filesystem::path>> PapanQt::fileBaca() {
  using Daftar = std::optional<std::vector<std::filesystem::path>>;
  auto r = diUI<Daftar>(this, batas_, [] {
    const QMimeData* d = papan()->mimeData(QClipboard::Clipboard);
    if (!d || !d->hasUrls()) return Daftar();
    std::vector<std::filesystem::path> jalur;
    for (const QUrl& u : d->urls()) {
      if (u.isLocalFile() && !u.toLocalFile().isEmpty()) {
        jalur.emplace_back(u.toLocalFile().toStdString());
      }
    }
    if (jalur.empty()) return Daftar();
    return Daftar(std::move(jalur));
  });
  return r ? *r : std::nullopt;
}

void PapanQt::fileAtur(const std::vector<std::filesystem::path>& daftar) {
  jalankanDiUI(this, [daftar] {
    QList<QUrl> url;
    for (const auto& p : daftar) {
      if (!p.empty()) url << QUrl::fromLocalFile(QString::fromStdString(p.string()));
    }
    if (url.isEmpty()) {
      papan()->clear(QClipboard::Clipboard);
      return;
    }
    auto* d = new QMimeData;
    d->setUrls(url);
    QStringList teks{QStringLiteral("copy")};
    for (const QUrl& u : url) teks << QString::fromUtf8(u.toEncoded());
    d->setData(QStringLiteral("x-special/gnome-copied-files"), teks.join('\n').toUtf8());
    papan()->setMimeData(d, QClipboard::Clipboard);  // the clipboard takes ownership
  });
}

}  // namespace kavra
