/*
 * Talks to the desktop portal over private D-Bus connections. bacaVersiPortal reads the ScreenCast
 * and RemoteDesktop versions. SesiPortal::mulai runs CreateSession, then SelectDevices when
 * control is wanted and offered, then SelectSources and Start, each answered by a Response signal.
 * PenerimaPortal lives on the session's own thread: it stores each Response by request path, wakes
 * the blocked caller through its condition variable, and records a Closed session. Input calls are
 * sent without waiting and ordered by muKirim. A failed keysym call switches the session to
 * keycodes, and Isi's destructor closes the session and tears down the thread and connection.
 */
#include "platform/wayland/portal_wayland.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/tulis_ganti.h"

namespace kavra {
namespace {

const QString kLayanan = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kJalur = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRD = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSC = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSesi = QStringLiteral("org.freedesktop.portal.Session");
const QString kPermintaan = QStringLiteral("org.freedesktop.portal.Request");
const QString kProperti = QStringLiteral("org.freedesktop.DBus.Properties");

// Bit values passed in the portal's types, cursor_mode and persist_mode options.
constexpr unsigned kPapanKetik = 1, kPenunjuk = 2;
constexpr unsigned kSumberMonitor = 1;
constexpr unsigned kKursorTertanam = 2, kKursorMeta = 4;
constexpr unsigned kSimpanSampaiDicabut = 2;

// Shared counter that makes connection names and request tokens unique within the process;
// fetch_add keeps the numbers distinct across tasks.
std::atomic<unsigned> gNomor{0};

std::string s(const QString& q) { return q.toStdString(); }

QVariant u(unsigned v) { return QVariant::fromValue(v); }

// Reads one property of the portal object; none when it cannot be read.
std::optional<QVariant> properti(QDBusConnection& c, const QString& iface, const QString& nama,
                                 std::chrono::milliseconds batas) {
  // Blocks up to `batas`; an error reply, a timeout or an empty reply gives none.
  QDBusMessage m =
      QDBusMessage::createMethodCall(kLayanan, kJalur, kProperti, QStringLiteral("Get"));
  m << iface << nama;
  const QDBusMessage r = c.call(m, QDBus::Block, static_cast<int>(batas.count()));
  if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return std::nullopt;
  return r.arguments().first().value<QDBusVariant>().variant();
}

unsigned propertiU(QDBusConnection& c, const QString& iface, const QString& nama,
                   std::chrono::milliseconds batas) {
  auto v = properti(c, iface, nama, batas);
  // An unreadable property counts as 0, which callers treat as absent.
  return v ? v->toUInt() : 0;
}

// Without ScreenCast nothing else is read. Device types are read only when RemoteDesktop exists.
VersiPortal bacaVersi(QDBusConnection& c, std::chrono::milliseconds batas) {
  VersiPortal v;
  v.screenCast = propertiU(c, kSC, QStringLiteral("version"), batas);
  if (v.screenCast == 0) return v;
  v.modeKursor = propertiU(c, kSC, QStringLiteral("AvailableCursorModes"), batas);
  v.remoteDesktop = propertiU(c, kRD, QStringLiteral("version"), batas);
  if (v.remoteDesktop > 0) {
    v.jenisPerangkat = propertiU(c, kRD, QStringLiteral("AvailableDeviceTypes"), batas);
  }
  return v;
}

// A private connection to the session bus under a name of its own; not connected when the bus
// cannot be reached.
QDBusConnection sambungBus(const QString& nama) {
  return QDBusConnection::connectToBus(QString::fromStdString(alamatBusSesi()), nama);
}

// Reads a two-int structure, as used by the position and size stream properties.
std::pair<int, int> pasangan(const QVariant& v) {
  int a = 0, b = 0;
  const auto arg = v.value<QDBusArgument>();
  arg.beginStructure();
  arg >> a >> b;
  arg.endStructure();
  return {a, b};
}

// Each stream is a structure of node id and property map, where position and size are optional.
// adaUkuran needs both sides positive, so a 0x0 size counts as unknown. A value that is not a
// D-Bus argument gives an empty list.
std::vector<AliranPortal> bacaAliran(const QVariant& v) {
  std::vector<AliranPortal> hasil;
  if (!v.canConvert<QDBusArgument>()) return hasil;
  const auto arg = v.value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    unsigned node = 0;
    QVariantMap sifat;
    arg.beginStructure();
    arg >> node >> sifat;
    arg.endStructure();
    AliranPortal a;
    a.node = node;
    if (auto it = sifat.find(QStringLiteral("position")); it != sifat.end()) {
      std::tie(a.x, a.y) = pasangan(*it);
      a.adaPosisi = true;
    }
    if (auto it = sifat.find(QStringLiteral("size")); it != sifat.end()) {
      std::tie(a.lebar, a.tinggi) = pasangan(*it);
      a.adaUkuran = a.lebar > 0 && a.tinggi > 0;
    }
    hasil.push_back(a);
  }
  arg.endArray();
  return hasil;
}

// The first line of the file, or empty when it is missing or unreadable.
std::string bacaToken(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::string t;
  std::getline(f, t);
  return t;
}

// Replaces the kept token (owner-only, written whole then renamed); an empty token removes it.
void simpanToken(const std::filesystem::path& p, const std::string& t) {
  std::error_code ec;
  if (t.empty()) {
    std::filesystem::remove(p, ec);
    return;
  }
  // A directory error is ignored here; a failed write is only logged.
  std::filesystem::create_directories(p.parent_path(), ec);
  if (!tulisGanti(p, t + "\n")) catatf("portal: token tidak bisa disimpan di %v", p.string());
}

}  // namespace

// Lives on the session's own thread and receives the portal's signals there.
class PenerimaPortal : public QObject {
  Q_OBJECT

 public:
  struct Jawaban {
    // Stays 2, which counts as denied, when a Response carries no arguments.
    unsigned kode = 2;
    QVariantMap hasil;
  };

  std::mutex mu;
  std::condition_variable cv;
  std::map<QString, Jawaban> jawaban;  // request path -> its Response
  QString sesi;                        // the session handle once known
  // Set only by the first Closed signal for the session's path; SesiPortal::tertutup reads it.
  std::optional<std::string> tertutup;
  std::function<void()> saatTertutup;

 public slots:
  // Runs on utas. A Response is stored under its request path and wakes every waiter. A Closed
  // signal for another path, or one after the first, is ignored.
  void sinyal(const QDBusMessage& m) {
    if (m.interface() == kPermintaan && m.member() == QStringLiteral("Response")) {
      const auto args = m.arguments();
      Jawaban j;
      if (!args.isEmpty()) j.kode = args.at(0).toUInt();
      if (args.size() > 1) j.hasil = qdbus_cast<QVariantMap>(args.at(1));
      std::lock_guard l(mu);
      jawaban[m.path()] = std::move(j);
      cv.notify_all();
      return;
    }
    if (m.interface() == kSesi && m.member() == QStringLiteral("Closed")) {
      std::function<void()> f;
      {
        std::lock_guard l(mu);
        if (m.path() != sesi || tertutup) return;
        tertutup = "desktop mengakhiri berbagi layar";
        f = saatTertutup;
        cv.notify_all();
      }
      catatf("portal: sesi diakhiri oleh desktop");
      // Called after mu is released, so the callback may call back into the session.
      if (f) f();
    }
  }
};

struct SesiPortal::Isi {
  PengaturanPortal atur;
  QString namaBus;
  // Unconnected until mulai replaces it.
  QDBusConnection bus{QString()};
  QString pengirim;  // the unique name as it appears in request and session paths
  QThread utas;
  PenerimaPortal* penerima = nullptr;
  VersiPortal versi;
  QString sesi;
  std::vector<AliranPortal> aliran;
  bool kendali = false;
  bool kursorMeta = false;
  // Set on the first refused keysym and never cleared for this session.
  std::atomic<bool> tanpaKeysym{false};
  std::mutex muKirim;  // keeps the order of input calls from several tasks

  // Order matters. The callback is cleared first so teardown calls no notifier. The Closed
  // subscription is dropped, and Close is sent only if the desktop has not already ended the
  // session. Then the thread is stopped before the receiver living on it is deleted, and the named
  // connection is released last.
  ~Isi() {
    if (penerima) {
      {
        std::lock_guard l(penerima->mu);
        penerima->saatTertutup = nullptr;
      }
      if (!sesi.isEmpty() && bus.isConnected()) {
        bus.disconnect(kLayanan, sesi, kSesi, QStringLiteral("Closed"), penerima,
                       SLOT(sinyal(QDBusMessage)));
        bool sudah = false;
        {
          std::lock_guard l(penerima->mu);
          sudah = penerima->tertutup.has_value();
        }
        if (!sudah) {
          auto m = QDBusMessage::createMethodCall(kLayanan, sesi, kSesi, QStringLiteral("Close"));
          (void)bus.call(m, QDBus::Block, static_cast<int>(atur.batasPanggil.count()));
        }
      }
    }
    utas.quit();
    utas.wait();
    delete penerima;
    // The member's handle is let go before disconnectFromBus, so no user of the named connection
    // remains.
    bus = QDBusConnection(QString());
    if (!namaBus.isEmpty()) QDBusConnection::disconnectFromBus(namaBus);
  }

  QString token() {
    // For pid 1234 and counter value 6 this gives kavra1234_7.
    return QStringLiteral("kavra%1_%2").arg(::getpid()).arg(gNomor.fetch_add(1) + 1);
  }

  // One portal request: calls `metode` with `args` and the options `opsi` (plus a handle
  // token), then waits up to `batas` for its Response. The Response's code decides: 0 results,
  // 1 cancelled, anything else denied or failed.
  Hasil<QVariantMap> minta(const QString& iface, const QString& metode, QVariantList args,
                           QVariantMap opsi, std::chrono::milliseconds batas) {
    // The handler is subscribed to the expected request path before the call, so a Response that
    // comes before the method reply is not missed. With pengirim 1_42, the path ends in
    // /request/1_42/ followed by the token.
    const QString t = token();
    opsi.insert(QStringLiteral("handle_token"), t);
    const QString jalur = kJalur + QStringLiteral("/request/") + pengirim + QStringLiteral("/") + t;
    const QString respons = QStringLiteral("Response");
    bus.connect(kLayanan, jalur, kPermintaan, respons, penerima, SLOT(sinyal(QDBusMessage)));
    QDBusMessage m = QDBusMessage::createMethodCall(kLayanan, kJalur, iface, metode);
    args.append(opsi);
    m.setArguments(args);
    // This waits only for the method reply, up to batasPanggil; the Response is awaited
    // separately, up to `batas`.
    const QDBusMessage r = bus.call(m, QDBus::Block, static_cast<int>(atur.batasPanggil.count()));
    QString nyata = jalur;
    if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()) {
      nyata = r.arguments().first().value<QDBusObjectPath>().path();
      // A portal older than handle tokens picks its own path; the answer may still be caught.
      if (nyata != jalur) {
        bus.connect(kLayanan, nyata, kPermintaan, respons, penerima, SLOT(sinyal(QDBusMessage)));
      }
    }
    const auto lepas = [&] {
      bus.disconnect(kLayanan, jalur, kPermintaan, respons, penerima, SLOT(sinyal(QDBusMessage)));
      if (nyata != jalur) {
        bus.disconnect(kLayanan, nyata, kPermintaan, respons, penerima, SLOT(sinyal(QDBusMessage)));
      }
    };
    if (r.type() != QDBusMessage::ReplyMessage) {
      lepas();
      return gagal(susunTeks("portal desktop menolak %s: %s", s(metode), s(r.errorMessage())));
    }
    PenerimaPortal::Jawaban j;
    {
      std::unique_lock l(penerima->mu);
      // Either path may carry the Response, depending on which one the portal used.
      const bool ada = penerima->cv.wait_for(l, batas, [&] {
        return penerima->jawaban.count(nyata) > 0 || penerima->jawaban.count(jalur) > 0;
      });
      // On timeout the request is closed on the portal's side and the error is marked WaktuHabis,
      // which tangkapMulai reports as code 2.
      if (!ada) {
        l.unlock();
        lepas();
        auto tutup =
            QDBusMessage::createMethodCall(kLayanan, nyata, kPermintaan, QStringLiteral("Close"));
        (void)bus.call(tutup, QDBus::Block, static_cast<int>(atur.batasPanggil.count()));
        return gagal("dialog sistem tidak dijawab tepat waktu", JenisGalat::WaktuHabis);
      }
      auto it = penerima->jawaban.find(nyata);
      if (it == penerima->jawaban.end()) it = penerima->jawaban.find(jalur);
      // The entry is consumed, so a later request with the same path cannot see it.
      j = std::move(it->second);
      penerima->jawaban.erase(it);
    }
    lepas();
    if (j.kode == 1) {
      return gagal("pengguna komputer itu membatalkan dialog berbagi layar", JenisGalat::Tolak);
    }
    if (j.kode != 0) {
      return gagal("pengguna komputer itu menolak berbagi layar di dialog sistem",
                   JenisGalat::Tolak);
    }
    return j.hasil;
  }

  QDBusMessage panggilan(const QString& iface, const QString& metode) const {
    auto m = QDBusMessage::createMethodCall(kLayanan, kJalur, iface, metode);
    // Input messages do not start the portal service when it is not running.
    m.setAutoStartService(false);
    return m;
  }

  // Prepends the session path and empty options. The message is sent without waiting for a reply,
  // and its result is not checked.
  void kirim(QDBusMessage m, const QVariantList& args) {
    QVariantList semua{QVariant::fromValue(QDBusObjectPath(sesi)), QVariantMap()};
    semua.append(args);
    m.setArguments(semua);
    (void)bus.send(m);
  }
};

// DBUS_SESSION_BUS_ADDRESS wins. Otherwise a bus socket under XDG_RUNTIME_DIR is used, so
// /run/user/1000/bus gives unix:path=/run/user/1000/bus. The result is empty when neither is
// found.
std::string alamatBusSesi() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
    const std::filesystem::path p = std::filesystem::path(r) / "bus";
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return "unix:path=" + p.string();
  }
  return {};
}

// Needs a running Qt application. An unreachable bus gives none, while a reachable bus without
// ScreenCast gives versions with screenCast 0.
std::optional<VersiPortal> bacaVersiPortal(std::chrono::milliseconds batas) {
  if (!QCoreApplication::instance() || alamatBusSesi().empty()) return std::nullopt;
  const QString nama = QStringLiteral("kavra-versi-%1").arg(gNomor.fetch_add(1) + 1);
  std::optional<VersiPortal> v;
  {
    QDBusConnection c = sambungBus(nama);
    if (c.isConnected()) v = bacaVersi(c, batas);
  }
  // Released after `c` leaves its scope, so the named connection has no remaining handle.
  QDBusConnection::disconnectFromBus(nama);
  return v;
}

SesiPortal::SesiPortal(std::unique_ptr<Isi> isi) : isi_(std::move(isi)) {}
SesiPortal::~SesiPortal() = default;

// Each step blocks the caller. Any failure returns early, and the partly built Isi is destroyed,
// which closes a session already created.
Hasil<std::unique_ptr<SesiPortal>> SesiPortal::mulai(const PengaturanPortal& atur) {
  if (!QCoreApplication::instance()) return gagal("portal desktop: aplikasi Qt belum berjalan");
  if (alamatBusSesi().empty()) return gagal("bus sesi D-Bus tidak ditemukan");
  auto isi = std::make_unique<Isi>();
  isi->atur = atur;
  isi->namaBus = QStringLiteral("kavra-portal-%1").arg(gNomor.fetch_add(1) + 1);
  isi->bus = sambungBus(isi->namaBus);
  if (!isi->bus.isConnected()) {
    return gagal("bus sesi D-Bus tidak bisa dihubungi: " + s(isi->bus.lastError().message()));
  }
  // The unique name :1.42 becomes 1_42, the form used in request paths.
  isi->pengirim = isi->bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  isi->penerima = new PenerimaPortal;
  // Moved to utas so its slots run there while the calling task blocks in minta.
  isi->penerima->moveToThread(&isi->utas);
  isi->utas.setObjectName(QStringLiteral("portal"));
  isi->utas.start();

  VersiPortal& v = isi->versi;
  v = bacaVersi(isi->bus, atur.batasPanggil);
  if (v.screenCast == 0) return gagal("portal desktop untuk berbagi layar tidak tersedia");
  // Control is asked for only when wanted and RemoteDesktop exists; otherwise the session is
  // ScreenCast only.
  const bool denganKendali = atur.kendali && v.remoteDesktop > 0;
  const QString iface = denganKendali ? kRD : kSC;
  const auto batas = atur.batasPanggil;

  QVariantMap opsi;
  opsi.insert(QStringLiteral("session_handle_token"), isi->token());
  auto buat = isi->minta(iface, QStringLiteral("CreateSession"), {}, opsi, batas);
  if (!buat) return gagal(buat.error());
  isi->sesi = buat->value(QStringLiteral("session_handle")).toString();
  if (isi->sesi.isEmpty()) return gagal("portal desktop tidak memberi sesi");
  {
    std::lock_guard l(isi->penerima->mu);
    isi->penerima->sesi = isi->sesi;
  }
  isi->bus.connect(kLayanan, isi->sesi, kSesi, QStringLiteral("Closed"), isi->penerima,
                   SLOT(sinyal(QDBusMessage)));
  const QVariant sesi = QVariant::fromValue(QDBusObjectPath(isi->sesi));

  // The token is kept only for a control session with RemoteDesktop version 2 or higher and a
  // token file set.
  const bool simpan = denganKendali && v.remoteDesktop >= 2 && !atur.berkasToken.empty();
  if (denganKendali) {
    QVariantMap o;
    // Offered types are narrowed to keyboard and pointer: offered 2 asks for the pointer only.
    // Offered 0, unread, asks for both.
    unsigned jenis =
        v.jenisPerangkat ? v.jenisPerangkat & (kPapanKetik | kPenunjuk) : (kPapanKetik | kPenunjuk);
    o.insert(QStringLiteral("types"), u(jenis));
    if (simpan) {
      o.insert(QStringLiteral("persist_mode"), u(kSimpanSampaiDicabut));
      const std::string t = bacaToken(atur.berkasToken);
      if (!t.empty()) o.insert(QStringLiteral("restore_token"), QString::fromStdString(t));
    }
    auto pilih = isi->minta(kRD, QStringLiteral("SelectDevices"), {sesi}, o, batas);
    if (!pilih) return gagal(pilih.error());
  }
  {
    QVariantMap o;
    o.insert(QStringLiteral("types"), u(kSumberMonitor));
    o.insert(QStringLiteral("multiple"), true);
    isi->kursorMeta = (v.modeKursor & kKursorMeta) != 0;
    // Cursor metadata is asked for when the portal offers it; otherwise the cursor is drawn into
    // the picture.
    o.insert(QStringLiteral("cursor_mode"), u(isi->kursorMeta ? kKursorMeta : kKursorTertanam));
    auto pilih = isi->minta(kSC, QStringLiteral("SelectSources"), {sesi}, o, batas);
    if (!pilih) return gagal(pilih.error());
  }
  // Start waits for the user's dialog, so it gets batasDialog instead of batasPanggil; the empty
  // string is the parent window.
  auto mulai = isi->minta(iface, QStringLiteral("Start"), {sesi, QString()}, {}, atur.batasDialog);
  if (!mulai) return gagal(mulai.error());
  isi->aliran = bacaAliran(mulai->value(QStringLiteral("streams")));
  if (isi->aliran.empty()) return gagal("desktop tidak membagikan layar apa pun");
  const unsigned perangkat = mulai->value(QStringLiteral("devices")).toUInt();
  // Control needs both pointer and keyboard granted: devices 2 alone leaves the session view-only.
  isi->kendali = denganKendali && (perangkat & kPenunjuk) && (perangkat & kPapanKetik);
  // A token is good for one start: the new one replaces it, and a start without one drops it.
  if (simpan)
    simpanToken(atur.berkasToken, s(mulai->value(QStringLiteral("restore_token")).toString()));
  for (const AliranPortal& a : isi->aliran) {
    catatf("portal: layar node %d di %d,%d ukuran %dx%d", static_cast<int>(a.node), a.x, a.y,
           a.lebar, a.tinggi);
  }
  catatf("portal: sesi dimulai (%d layar, kendali %v, kursor %v)",
         static_cast<int>(isi->aliran.size()), isi->kendali ? "ya" : "tidak",
         isi->kursorMeta ? "metadata" : "tertanam");
  return std::unique_ptr<SesiPortal>(new SesiPortal(std::move(isi)));
}

const VersiPortal& SesiPortal::versi() const { return isi_->versi; }
const std::vector<AliranPortal>& SesiPortal::aliran() const { return isi_->aliran; }
bool SesiPortal::kendali() const { return isi_->kendali; }
bool SesiPortal::kursorMeta() const { return isi_->kursorMeta; }

// The reply's descriptor is duplicated with close-on-exec, so the caller owns its own copy after
// the reply is gone.
Hasil<int> SesiPortal::bukaPipeWire() {
  QDBusMessage m =
      QDBusMessage::createMethodCall(kLayanan, kJalur, kSC, QStringLiteral("OpenPipeWireRemote"));
  m << QVariant::fromValue(QDBusObjectPath(isi_->sesi)) << QVariantMap();
  const QDBusMessage r =
      isi_->bus.call(m, QDBus::Block, static_cast<int>(isi_->atur.batasPanggil.count()));
  if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) {
    return gagal("PipeWire dari portal tidak bisa dibuka: " + s(r.errorMessage()));
  }
  const auto fd = r.arguments().first().value<QDBusUnixFileDescriptor>();
  if (!fd.isValid()) return gagal("portal tidak memberi sambungan PipeWire");
  const int salinan = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
  if (salinan < 0) return gagal("sambungan PipeWire tidak bisa disalin");
  return salinan;
}

// The node picks the stream; x and y are in that stream's logical range.
void SesiPortal::gerak(std::uint32_t node, double x, double y) {
  std::lock_guard l(isi_->muKirim);
  isi_->kirim(isi_->panggilan(kRD, QStringLiteral("NotifyPointerMotionAbsolute")),
              {QVariant::fromValue(static_cast<uint>(node)), x, y});
}

void SesiPortal::tombol(int kodeEvdev, bool tekan) {
  std::lock_guard l(isi_->muKirim);
  isi_->kirim(isi_->panggilan(kRD, QStringLiteral("NotifyPointerButton")),
              {kodeEvdev, u(tekan ? 1 : 0)});
}

void SesiPortal::rodaDiskrit(int langkah) {
  std::lock_guard l(isi_->muKirim);
  // Axis 0 with a signed number of steps.
  isi_->kirim(isi_->panggilan(kRD, QStringLiteral("NotifyPointerAxisDiscrete")), {u(0), langkah});
}

// A zero keysym, or a session already switched to keycodes, sends the evdev code, and sends
// nothing when the code is not positive. Otherwise the keysym call is sent asynchronously. Its
// watcher is created on the receiver's thread through invokeMethod, so the finished handler runs
// there.
void SesiPortal::kunci(std::uint32_t keysym, int kodeEvdev, bool tekan) {
  std::lock_guard l(isi_->muKirim);
  Isi* isi = isi_.get();
  if (keysym == 0 || isi->tanpaKeysym.load()) {
    if (kodeEvdev > 0) {
      isi->kirim(isi->panggilan(kRD, QStringLiteral("NotifyKeyboardKeycode")),
                 {kodeEvdev, u(tekan ? 1 : 0)});
    }
    return;
  }
  QDBusMessage m = isi->panggilan(kRD, QStringLiteral("NotifyKeyboardKeysym"));
  m.setArguments({QVariant::fromValue(QDBusObjectPath(isi->sesi)), QVariantMap(),
                  static_cast<int>(keysym), u(tekan ? 1 : 0)});
  QDBusPendingCall panggil = isi->bus.asyncCall(m);
  // A portal that refuses keysyms gets keycodes from then on, this key included.
  QMetaObject::invokeMethod(isi->penerima, [isi, panggil, kodeEvdev, tekan] {
    auto* w = new QDBusPendingCallWatcher(panggil, isi->penerima);
    QObject::connect(
        w, &QDBusPendingCallWatcher::finished, isi->penerima, [isi, w, kodeEvdev, tekan] {
          w->deleteLater();
          // On failure the flag is set once and logged once, and this same key is resent as a
          // keycode. Without a keycode nothing is resent.
          if (!w->isError() || kodeEvdev <= 0) return;
          if (!isi->tanpaKeysym.exchange(true)) {
            catatf("portal: keysym ditolak (%v), memakai kode tombol", s(w->error().message()));
          }
          // Taken on the receiver thread so the resent key stays ordered with other input calls.
          std::lock_guard kirimKunci(isi->muKirim);
          isi->kirim(isi->panggilan(kRD, QStringLiteral("NotifyKeyboardKeycode")),
                     {kodeEvdev, u(tekan ? 1 : 0)});
        });
  });
}

std::optional<std::string> SesiPortal::tertutup() const {
  // Guarded by the receiver's mutex because Closed is recorded on the receiver's thread.
  std::lock_guard l(isi_->penerima->mu);
  return isi_->penerima->tertutup;
}

void SesiPortal::saatTertutup(std::function<void()> f) {
  std::lock_guard l(isi_->penerima->mu);
  // Replaced under the same mutex the Closed handler uses to copy it, so the handler sees either
  // the old callback or the new one.
  isi_->penerima->saatTertutup = std::move(f);
}

}  // namespace kavra

#include "portal_wayland.moc"
