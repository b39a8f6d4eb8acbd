#pragma once
// The viewer windows: a top-level window around one KVLayar, its close rule, and the native
// window table from window number to view. UI thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

#include "ui/qt/aksi_layar.h"
#include "ui/qt/kv_layar.h"

namespace kavra {

class TabelJendelaLayar;

class JendelaLayar : public QWidget {
  Q_OBJECT
 public:
  JendelaLayar(int n, const QString& judul, AksiLayar aksi, TabelJendelaLayar& tabel);
  KVLayar* layar() const { return layar_; }

 protected:
  // Closing a window whose session ended forgets it and tells the logic; closing a live or
  // waiting one asks the logic to disconnect and keeps the window until the session ends.
  void closeEvent(QCloseEvent* e) override;
  // Full screen entered or left (also by the window manager): the toolbar's label follows.
  void changeEvent(QEvent* e) override;

 private:
  KVLayar* layar_;
  TabelJendelaLayar& tabel_;
};

// The viewer windows by number, each bound to the same callbacks. Deletes its windows when it
// goes on the UI thread. The callbacks' target must outlive the windows.
class TabelJendelaLayar {
 public:
  explicit TabelJendelaLayar(AksiLayar aksi);
  ~TabelJendelaLayar();
  TabelJendelaLayar(const TabelJendelaLayar&) = delete;
  TabelJendelaLayar& operator=(const TabelJendelaLayar&) = delete;

  // Creates window n with its view (sized to 0.8 of the screen's free area, centred), puts the
  // view in the table, shows and activates it. A number already open only raises its window.
  KVLayar* buka(int n, const QString& judul);
  // Removes window n from the table and closes it without asking anything. No effect if absent.
  void tutup(int n);
  KVLayar* layar(int n);  // nullptr when absent
  bool hapus(int n);
  int jumlah() const;

 private:
  AksiLayar aksi_;
  std::map<int, QPointer<KVLayar>> isi_;
};

}  // namespace kavra
