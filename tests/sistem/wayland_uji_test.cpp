// The headless Wayland desktop fixture itself: it starts with two monitors, the real portal
// service answers through the test backend, a session made over QtDBus gets a stream per monitor
// and a PipeWire descriptor, the backend's answers and the compositor's close reach the client,
// input sent through the portal lands on the test window, and nothing survives a crashed test.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bantu/proses_uji.h"
#include "bantu/tunggu_uji.h"
#include "bantu/wayland_uji.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bus name and object path that every request, property read and input call in this file
// addresses; kRd and kSc are two interfaces on that one object.
const QString kLayanan = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObjek = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRd = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSc = QStringLiteral("org.freedesktop.portal.ScreenCast");

// Builds the QCoreApplication once, on first call; argc and argv are static because
// QCoreApplication requires them to stay valid for its whole lifetime. The application object has
// to exist before any connection is made or event loop is run.
QCoreApplication& aplikasi() {
  static int argc = 1;
  static char nama[] = "wayland_uji_test";
  static char* argv[] = {nama, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Receives the portal's Response and Closed signals.
class PenerimaUji : public QObject {
  Q_OBJECT
 public:
  // Stays empty until the Response signal arrives, so minta() polls has_value() to tell a finished
  // request from a pending one.
  std::optional<std::pair<uint, QVariantMap>> tanggapan;
  // Counts Closed signals rather than flagging them, so a test can require exactly one.
  int ditutup = 0;
 public slots:
  void response(uint kode, const QVariantMap& hasil) { tanggapan = {kode, hasil}; }
  void closed(const QVariantMap&) { ++ditutup; }
};

// Runs a local event loop so queued D-Bus signals are delivered, checking `syarat` every 5 ms
// until it holds or `batas` passes. The result is the condition's final value, not whether the
// time ran out.
bool putarSampai(const std::function<bool()>& syarat, std::chrono::milliseconds batas = 10s) {
  QEventLoop loop;
  QTimer t;
  t.start(5);
  QObject::connect(&t, &QTimer::timeout, &loop, [&] {
    if (syarat()) loop.quit();
  });
  // Hard stop: without it a condition that never becomes true would keep the loop running forever.
  QTimer::singleShot(batas, &loop, &QEventLoop::quit);
  // When the condition already holds, the loop is never entered.
  if (!syarat()) loop.exec();
  return syarat();
}

// One stream from Start's results: its PipeWire node id plus its position and size in the desktop
// layout, filled in by mulai().
struct Aliran {
  uint node = 0;
  int x = 0, y = 0, lebar = 0, tinggi = 0;
};

// A portal client the way an application speaks to the desktop: requests answered by the
// Response signal on the handle path it predicts from its own bus name and token.
class KlienPortalUji {
 public:
  // Each client takes its own connection name, "uji-0", "uji-1" and so on from the shared counter,
  // because connectToBus hands back an existing connection when the name is already in use.
  explicit KlienPortalUji(const std::string& alamat)
      : nama_(QStringLiteral("uji-%1").arg(nomor_++)),
        bus_(QDBusConnection::connectToBus(QString::fromStdString(alamat), nama_)) {
    // The unique bus name loses its leading colon and has its dots turned into underscores; for
    // example ":1.42" becomes "1_42", the sender part of the request path used below.
    pengirim_ = bus_.baseService().mid(1).replace('.', '_');
  }
  ~KlienPortalUji() { QDBusConnection::disconnectFromBus(nama_); }
  bool tersambung() const { return bus_.isConnected(); }
  QDBusConnection& bus() { return bus_; }

  // Calls `metode` with `arg` and the options (plus a handle token); the response code, or -1
  // when none came. The results go to `hasil`.
  int minta(const QString& antarmuka, const QString& metode, QList<QVariant> arg, QVariantMap opsi,
            QVariantMap* hasil = nullptr) {
    // The counter only grows, so no two requests from one client share a handle path.
    const QString token = QStringLiteral("t%1").arg(++token_);
    opsi[QStringLiteral("handle_token")] = token;
    // For example, the second request from ":1.42" waits on ".../request/1_42/t2".
    const QString jalur = kObjek + "/request/" + pengirim_ + "/" + token;
    PenerimaUji p;
    // Subscribes before sending, so a Response emitted right after the reply cannot be missed.
    bus_.connect(kLayanan, jalur, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Response"), &p, SLOT(response(uint, QVariantMap)));
    QDBusMessage m = QDBusMessage::createMethodCall(kLayanan, kObjek, antarmuka, metode);
    arg.append(opsi);
    m.setArguments(arg);
    // Blocking call; the reply carries only the request handle, and the real result comes later
    // through the Response signal.
    const QDBusMessage r = bus_.call(m);
    if (r.type() == QDBusMessage::ErrorMessage) {
      ADD_FAILURE() << metode.toStdString() << ": " << r.errorMessage().toStdString();
      return -1;
    }
    putarSampai([&] { return p.tanggapan.has_value(); });
    // Unsubscribes before `p` goes out of scope at the end of this call.
    bus_.disconnect(kLayanan, jalur, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), &p, SLOT(response(uint, QVariantMap)));
    // -1 also covers a Response that did not come within putarSampai's 10 s default.
    if (!p.tanggapan) return -1;
    if (hasil) *hasil = p.tanggapan->second;
    return static_cast<int>(p.tanggapan->first);
  }

  // CreateSession, SelectDevices (keyboard + pointer), SelectSources (monitors, cursor as
  // metadata); the session's path, empty on failure.
  QString sesiBaru(bool banyak, QVariantMap opsiPerangkat = {}) {
    QVariantMap h;
    // The session token is token_+1, the same number minta() is about to give this request's
    // handle token, so "s1" pairs with "t1".
    if (minta(kRd, QStringLiteral("CreateSession"), {},
              {{QStringLiteral("session_handle_token"), QStringLiteral("s%1").arg(token_ + 1)}},
              &h) != 0) {
      return {};
    }
    const QString sesi = h.value(QStringLiteral("session_handle")).toString();
    // Always overwrites any caller-supplied "types"; other caller options, such as persist_mode,
    // pass through unchanged.
    opsiPerangkat[QStringLiteral("types")] = 3u;
    // The || short-circuits: SelectSources is never sent when SelectDevices fails.
    if (minta(kRd, QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(sesi))},
              opsiPerangkat) != 0 ||
        minta(kSc, QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(sesi))},
              {{QStringLiteral("types"), 1u},
               {QStringLiteral("multiple"), banyak},
               {QStringLiteral("cursor_mode"), 4u}}) != 0) {
      return {};
    }
    return sesi;
  }

  // Start; the response code, the granted devices and the streams (and all results in `semua`).
  int mulai(const QString& sesi, uint& perangkat, std::vector<Aliran>& aliran,
            QVariantMap* semua = nullptr) {
    QVariantMap h;
    // Start's second argument is the parent window identifier, passed empty.
    const int kode = minta(kRd, QStringLiteral("Start"),
                           {QVariant::fromValue(QDBusObjectPath(sesi)), QString()}, {}, &h);
    // A missing "devices" key reads as 0, so `perangkat` is reset even when access is denied;
    // tests set it to 99 beforehand to catch a value left unchanged.
    perangkat = h.value(QStringLiteral("devices")).toUInt();
    if (semua) *semua = h;
    aliran.clear();
    // A denied or cancelled Start has no "streams"; `aliran` has already been cleared, so it comes
    // back empty.
    if (!h.contains(QStringLiteral("streams"))) return kode;
    // Streams arrive as an array of (node id, property map) structures, which QtDBus leaves as a
    // QDBusArgument to be read by hand.
    const QDBusArgument a = h.value(QStringLiteral("streams")).value<QDBusArgument>();
    a.beginArray();
    while (!a.atEnd()) {
      Aliran s;
      QVariantMap p;
      a.beginStructure();
      a >> s.node >> p;
      a.endStructure();
      // position and size are each a two-integer structure; see pasangan().
      pasangan(p.value(QStringLiteral("position")), s.x, s.y);
      pasangan(p.value(QStringLiteral("size")), s.lebar, s.tinggi);
      aliran.push_back(s);
    }
    a.endArray();
    return kode;
  }

  // A direct call with no handle token and no wait for Response, for methods that answer in the
  // reply itself, such as OpenPipeWireRemote and the Notify* input calls.
  QDBusMessage panggil(const QString& antarmuka, const QString& metode, QList<QVariant> arg) {
    QDBusMessage m = QDBusMessage::createMethodCall(kLayanan, kObjek, antarmuka, metode);
    m.setArguments(arg);
    return bus_.call(m);
  }

  // Whether OpenPipeWireRemote gives a socket.
  bool sambunganPipeWire(const QString& sesi) {
    const QDBusMessage r = panggil(kSc, QStringLiteral("OpenPipeWireRemote"),
                                   {QVariant::fromValue(QDBusObjectPath(sesi)), QVariantMap{}});
    if (r.type() != QDBusMessage::ReplyMessage) {
      ADD_FAILURE() << r.errorMessage().toStdString();
      return false;
    }
    const auto fd = r.arguments().value(0).value<QDBusUnixFileDescriptor>();
    struct stat st {};
    // A valid descriptor is not enough; fstat must confirm that it is a socket.
    return fd.isValid() && fstat(fd.fileDescriptor(), &st) == 0 && S_ISSOCK(st.st_mode);
  }

  // Calls Close on the session object itself; the reply is ignored.
  void tutup(const QString& sesi) {
    bus_.call(QDBusMessage::createMethodCall(
        kLayanan, sesi, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
  }

  // Reads one property through org.freedesktop.DBus.Properties.Get. A reply without arguments,
  // such as an error, gives an invalid QVariant, which toUInt() turns into 0.
  QVariant sifat(const QString& antarmuka, const QString& nama) {
    const QDBusMessage r = panggil(QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Get"), {antarmuka, nama});
    if (r.arguments().isEmpty()) return {};
    return r.arguments().first().value<QDBusVariant>().variant();
  }

 private:
  // Reads a two-integer structure in order: x then y, or width then height.
  static void pasangan(const QVariant& v, int& a, int& b) {
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginStructure();
    arg >> a >> b;
    arg.endStructure();
  }

  // A single atomic counter shared by all instances, giving every client connection a distinct
  // name.
  static inline std::atomic<int> nomor_{0};
  QString nama_;
  QDBusConnection bus_;
  QString pengirim_;
  int token_ = 0;
};

// Wraps the string as an object path; a plain QString would be sent as a string rather than an
// object path.
QVariant jalur(const QString& s) { return QVariant::fromValue(QDBusObjectPath(s)); }

// One desktop for all tests of a suite; `VersiRd` 2 has the backend stand in for the portal
// service.
template <int VersiRd>
class DesktopUji : public ::testing::Test {
 protected:
  // One desktop per suite, with a 1024x768 and an 800x600 monitor; the stream test below expects
  // them side by side, the second at x=1024.
  static void SetUpTestSuite() {
    aplikasi();
    w_ = new WaylandUji(
        PengaturanWaylandUji{.monitor = {"1024x768", "800x600"}, .versiRemoteDesktop = VersiRd});
  }
  static void TearDownTestSuite() {
    delete w_;
    w_ = nullptr;
  }
  // Skips rather than fails when a desktop program is missing. The answer is reset to Setuju
  // because some tests change it, and each test gets a fresh client, so its tokens start again at
  // t1.
  void SetUp() override {
    if (w_->tidakTerpasang()) GTEST_SKIP() << w_->sebab();
    ASSERT_TRUE(w_->siap()) << w_->sebab();
    w_->aturJawaban(JawabanPortal::Setuju);
    klien_ = std::make_unique<KlienPortalUji>(w_->alamatBus());
    ASSERT_TRUE(klien_->tersambung());
  }
  // Destroying the client disconnects its bus before the next test's client is made.
  void TearDown() override { klien_.reset(); }

  static inline WaylandUji* w_ = nullptr;
  std::unique_ptr<KlienPortalUji> klien_;
};
using DesktopWaylandUji = DesktopUji<1>;
using PortalVersi2Uji = DesktopUji<2>;

TEST_F(DesktopWaylandUji, PortalMelaporkanVersiDanKemampuan) {
  // Checks version 1 for this suite, both device-type bits (3), ScreenCast version 4, and the
  // monitor-source and metadata-cursor bits.
  EXPECT_EQ(klien_->sifat(kRd, QStringLiteral("version")).toUInt(), 1u);
  EXPECT_EQ(klien_->sifat(kRd, QStringLiteral("AvailableDeviceTypes")).toUInt() & 3u, 3u);
  EXPECT_EQ(klien_->sifat(kSc, QStringLiteral("version")).toUInt(), 4u);
  EXPECT_TRUE(klien_->sifat(kSc, QStringLiteral("AvailableSourceTypes")).toUInt() & 1u);
  EXPECT_TRUE(klien_->sifat(kSc, QStringLiteral("AvailableCursorModes")).toUInt() & 4u);

  // An in-process client that takes the session bus from the environment finds the same portal.
  setenv("DISPLAY", ":99", 1);
  // DISPLAY is set first so that the next check shows pasangEnv removes it.
  w_->pasangEnv();
  EXPECT_EQ(getenv("DISPLAY"), nullptr);
  EXPECT_EQ(std::string(getenv("WAYLAND_DISPLAY")), w_->namaWayland());
  // sessionBus() takes its address from the environment that pasangEnv set, so it only finds the
  // portal if that environment points at this desktop's bus.
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kLayanan).value());
}

TEST_F(DesktopWaylandUji, SesiMemberiAliranTiapMonitorDanSambunganPipeWire) {
  // Counts from the current total, so sessions started by earlier tests in the suite do not
  // matter.
  const int dimulai = w_->jumlahSesiDimulai();
  const QString sesi = klien_->sesiBaru(true);
  ASSERT_FALSE(sesi.isEmpty());
  uint perangkat = 0;
  std::vector<Aliran> aliran;
  ASSERT_EQ(klien_->mulai(sesi, perangkat, aliran), 0);
  EXPECT_EQ(perangkat, 3u);
  // Two streams because multiple=true was requested and there are two monitors.
  ASSERT_EQ(aliran.size(), 2u);
  EXPECT_GT(aliran[0].node, 0u);
  EXPECT_NE(aliran[0].node, aliran[1].node);
  EXPECT_EQ((std::vector<int>{aliran[0].x, aliran[0].y, aliran[0].lebar, aliran[0].tinggi}),
            (std::vector<int>{0, 0, 1024, 768}));
  // The second monitor starts at x=1024, the first monitor's width.
  EXPECT_EQ((std::vector<int>{aliran[1].x, aliran[1].y, aliran[1].lebar, aliran[1].tinggi}),
            (std::vector<int>{1024, 0, 800, 600}));

  const QDBusMessage r =
      klien_->panggil(kSc, QStringLiteral("OpenPipeWireRemote"), {jalur(sesi), QVariantMap{}});
  ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
  const auto fd = r.arguments().value(0).value<QDBusUnixFileDescriptor>();
  ASSERT_TRUE(fd.isValid());
  struct stat st {};
  ASSERT_EQ(fstat(fd.fileDescriptor(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // What the client asked for is in the backend's log.
  EXPECT_EQ(w_->jumlahSesiDimulai(), dimulai + 1);
  // terakhir() gives the backend's record of the latest call to that method, read with a default
  // for each key.
  const auto sumber = w_->terakhir("SelectSources");
  ASSERT_TRUE(sumber);
  EXPECT_EQ(sumber->value("types", 0), 1);
  EXPECT_EQ(sumber->value("multiple", false), true);
  EXPECT_EQ(sumber->value("cursor_mode", 0), 4);
  EXPECT_EQ(w_->terakhir("SelectDevices")->value("types", 0), 3);

  klien_->tutup(sesi);
}

TEST_F(DesktopWaylandUji, JawabanBackendSampaiKeKlien) {
  // Per case: the backend's answer, the expected response code, the granted devices and the stream
  // count. Tolak gives 2 and Batal gives 1, with nothing granted; TanpaKendali succeeds with one
  // stream and no devices.
  const struct {
    JawabanPortal jawaban;
    int respons;
    uint perangkat;
    std::size_t aliran;
  } kasus[] = {{JawabanPortal::Tolak, 2, 0, 0},
               {JawabanPortal::Batal, 1, 0, 0},
               {JawabanPortal::TanpaKendali, 0, 0, 1}};
  for (const auto& k : kasus) {
    SCOPED_TRACE(static_cast<int>(k.jawaban));
    w_->aturJawaban(k.jawaban);
    const QString sesi = klien_->sesiBaru(false);
    ASSERT_FALSE(sesi.isEmpty());
    // Starts at 99 so a value mulai() failed to reset would show up.
    uint perangkat = 99;
    std::vector<Aliran> aliran;
    EXPECT_EQ(klien_->mulai(sesi, perangkat, aliran), k.respons);
    EXPECT_EQ(perangkat, k.perangkat);
    ASSERT_EQ(aliran.size(), k.aliran);
    if (k.jawaban == JawabanPortal::TanpaKendali) {
      // A view-only grant: the portal itself refuses input.
      const QDBusMessage r =
          klien_->panggil(kRd, QStringLiteral("NotifyPointerMotionAbsolute"),
                          {jalur(sesi), QVariantMap{}, aliran[0].node, 10.0, 10.0});
      // The input call must fail in the reply itself, since no devices were granted.
      EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
      klien_->tutup(sesi);
    }
  }
}

TEST_F(DesktopWaylandUji, KompositorMenutupSesiDanKlienDiberiTahu) {
  const QString sesi = klien_->sesiBaru(false);
  ASSERT_FALSE(sesi.isEmpty());
  PenerimaUji p;
  ASSERT_TRUE(klien_->bus().connect(kLayanan, sesi,
                                    QStringLiteral("org.freedesktop.portal.Session"),
                                    QStringLiteral("Closed"), &p, SLOT(closed(QVariantMap))));
  uint perangkat = 0;
  std::vector<Aliran> aliran;
  ASSERT_EQ(klien_->mulai(sesi, perangkat, aliran), 0);
  // tutupSesi() reports how many sessions the compositor closed; at least this one must be among
  // them.
  EXPECT_GE(w_->tutupSesi(), 1);
  // Exactly one Closed signal is required for this session.
  EXPECT_TRUE(putarSampai([&] { return p.ditutup == 1; }));
}

TEST_F(DesktopWaylandUji, KlikDanKunciMelaluiPortalTibaDiJendelaUji) {
  // The window must be shown before any input is sent, or nothing could record it.
  JendelaWaylandUji jendela(*w_);
  ASSERT_TRUE(jendela.siap()) << "the test window did not show";
  const QString sesi = klien_->sesiBaru(true);
  ASSERT_FALSE(sesi.isEmpty());
  uint perangkat = 0;
  std::vector<Aliran> aliran;
  ASSERT_EQ(klien_->mulai(sesi, perangkat, aliran), 0);
  ASSERT_EQ(aliran.size(), 2u);
  // Absolute motion in a stream's own coordinates, with the stream chosen by its node id.
  auto gerak = [&](const Aliran& a, double x, double y) {
    const QDBusMessage r = klien_->panggil(kRd, QStringLiteral("NotifyPointerMotionAbsolute"),
                                           {jalur(sesi), QVariantMap{}, a.node, x, y});
    EXPECT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
  };
  // keadaan 1 presses and 0 releases the button code passed here.
  auto tombol = [&](int keadaan) {
    klien_->panggil(kRd, QStringLiteral("NotifyPointerButton"),
                    {jalur(sesi), QVariantMap{}, 0x110, static_cast<uint>(keadaan)});
  };
  // The seat has no pointer until first used: throw-away moves until the window sees one.
  int n = 0;
  ASSERT_TRUE(tungguSampai([&] {
    // x alternates between 5 and 6 so that consecutive moves always differ.
    gerak(aliran[0], 5 + n % 2, 5);
    ++n;
    return jendela.tunggu("masuk", 0, 200ms).has_value();
  })) << "the pointer never reached the window";

  // Each point in its stream's own coordinates lands at the stream's position plus the point.
  const struct {
    int aliran;
    int x, y;
  } kasus[] = {{0, 700, 500}, {1, 100, 50}};
  for (const auto& k : kasus) {
    // Only lines added after this point count, so an earlier click cannot satisfy the check.
    const std::size_t dari = jendela.baris().size();
    gerak(aliran[k.aliran], k.x, k.y);
    tombol(1);
    tombol(0);
    // For example, stream 1 at (1024,0) with the point (100,50) expects "tekan 1124 50 1"; stream
    // 0 at (0,0) expects "tekan 700 500 1".
    const std::string harap = "tekan " + std::to_string(aliran[k.aliran].x + k.x) + " " +
                              std::to_string(aliran[k.aliran].y + k.y) + " 1";
    const auto tiba = jendela.tunggu("tekan", dari);
    ASSERT_TRUE(tiba) << "no click arrived: " << testing::PrintToString(jendela.baris());
    EXPECT_EQ(*tiba, harap);
    EXPECT_TRUE(jendela.tunggu("lepas", dari));
  }

  // Keys go to the window last clicked; the first key only primes the seat's keyboard.
  auto keysym = [&](uint ks) {
    for (uint keadaan : {1u, 0u}) {
      klien_->panggil(kRd, QStringLiteral("NotifyKeyboardKeysym"),
                      {jalur(sesi), QVariantMap{}, static_cast<int>(ks), keadaan});
    }
  };
  // Sent once and discarded; the loop below keeps sending Shift until the window reports a
  // release, which shows the keyboard is live.
  keysym(0xffe1);  // Shift, thrown away
  ASSERT_TRUE(tungguSampai([&] {
    keysym(0xffe1);
    return jendela.tunggu("lepaskunci", 0, 200ms).has_value();
  }));
  // Lines before the 'a' are ignored, so the Shift events cannot match.
  const std::size_t dari = jendela.baris().size();
  // The character's code is sent as the keysym.
  keysym('a');
  const auto k = jendela.tunggu("kunci a ", dari);
  EXPECT_TRUE(k) << "no key arrived: " << testing::PrintToString(jendela.baris());

  // The other input calls, from the last click at 1124,50 on the second monitor.
  const struct {
    const char* metode;
    QList<QVariant> arg;
    std::string harap;
  } langkah[] = {
      {"NotifyPointerMotion", {10.0, 5.0}, "gerak 1134 55"},
      {"NotifyPointerButton", {0x111, 1u}, "tekan 1134 55 3"},
      {"NotifyPointerButton", {0x111, 0u}, "lepas 1134 55 3"},
      {"NotifyPointerAxisDiscrete", {0u, 1}, "roda -120 0"},
      {"NotifyPointerAxisDiscrete", {1u, -1}, "roda 0 120"},
      {"NotifyKeyboardKeycode", {30, 1u}, "kunci a "},
      {"NotifyKeyboardKeycode", {30, 0u}, "lepaskunci a "},
  };
  for (const auto& l : langkah) {
    SCOPED_TRACE(l.harap);
    const std::size_t awal = jendela.baris().size();
    const QDBusMessage r = klien_->panggil(kRd, QString::fromLatin1(l.metode),
                                           QList<QVariant>{jalur(sesi), QVariantMap{}} + l.arg);
    ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
    EXPECT_TRUE(jendela.tunggu(l.harap, awal)) << testing::PrintToString(jendela.baris());
  }
  klien_->tutup(sesi);
}

// Where the portal is version 2 (the backend standing in for the service), a grant can be kept:
// each Start hands out a new single-use token, and a used or unknown one is rejected but the
// request is still answered.
TEST_F(PortalVersi2Uji, TokenPemulihanSekaliPakai) {
  // This suite's portal must report RemoteDesktop version 2.
  EXPECT_EQ(klien_->sifat(kRd, QStringLiteral("version")).toUInt(), 2u);
  // Runs a full session with persist_mode 2 and an optional restore token, checks the devices and
  // the PipeWire socket, closes it, and returns the token handed out by Start.
  auto sesi = [&](const QString& token) {
    QVariantMap opsi = {{QStringLiteral("persist_mode"), 2u}};
    if (!token.isEmpty()) opsi[QStringLiteral("restore_token")] = token;
    const QString s = klien_->sesiBaru(false, opsi);
    uint perangkat = 0;
    std::vector<Aliran> aliran;
    QVariantMap hasil;
    EXPECT_EQ(klien_->mulai(s, perangkat, aliran, &hasil), 0);
    EXPECT_EQ(perangkat, 3u);
    EXPECT_TRUE(klien_->sambunganPipeWire(s));
    klien_->tutup(s);
    return hasil.value(QStringLiteral("restore_token")).toString();
  };
  const QString t1 = sesi({});
  ASSERT_FALSE(t1.isEmpty());
  // persist_mode is expected to reach the backend inside SelectDevices.
  EXPECT_EQ(w_->terakhir("SelectDevices")->value("persist_mode", 0), 2);
  const QString t2 = sesi(t1);
  // The default of true makes a missing "token_ditolak" key fail this check.
  EXPECT_FALSE(w_->terakhir("Start")->value("token_ditolak", true));
  EXPECT_FALSE(t2.isEmpty());
  // Each Start hands out a new token.
  EXPECT_NE(t2, t1);
  // Reusing t1 is rejected, yet the helper still expects response 0 and both devices.
  sesi(t1);  // already used
  // The default of false makes a missing key fail here.
  EXPECT_TRUE(w_->terakhir("Start")->value("token_ditolak", false));
  sesi(QStringLiteral("tidak-dikenal"));
  EXPECT_TRUE(w_->terakhir("Start")->value("token_ditolak", false));
}

// The stand-in keeps the service's rules tests lean on: no input without granted devices, and the
// compositor's close reaches the client.
TEST_F(PortalVersi2Uji, TanpaKendaliMenolakMasukanDanTutupSampaiKeKlien) {
  // The same view-only case as in the version-1 suite, this time against the backend standing in
  // for the service.
  w_->aturJawaban(JawabanPortal::TanpaKendali);
  QString sesi = klien_->sesiBaru(false);
  uint perangkat = 99;
  std::vector<Aliran> aliran;
  ASSERT_EQ(klien_->mulai(sesi, perangkat, aliran), 0);
  EXPECT_EQ(perangkat, 0u);
  ASSERT_EQ(aliran.size(), 1u);
  EXPECT_EQ(klien_
                ->panggil(kRd, QStringLiteral("NotifyPointerMotionAbsolute"),
                          {jalur(sesi), QVariantMap{}, aliran[0].node, 10.0, 10.0})
                .type(),
            QDBusMessage::ErrorMessage);
  klien_->tutup(sesi);

  w_->aturJawaban(JawabanPortal::Setuju);
  sesi = klien_->sesiBaru(false);
  PenerimaUji p;
  ASSERT_TRUE(klien_->bus().connect(kLayanan, sesi,
                                    QStringLiteral("org.freedesktop.portal.Session"),
                                    QStringLiteral("Closed"), &p, SLOT(closed(QVariantMap))));
  ASSERT_EQ(klien_->mulai(sesi, perangkat, aliran), 0);
  // Here the count must be exactly 1.
  EXPECT_EQ(w_->tutupSesi(), 1);
  // The Closed signal must reach the client once.
  EXPECT_TRUE(putarSampai([&] { return p.ditutup == 1; }));
}

// Processes other than this one whose environment or command line holds `teks`.
std::vector<std::string> prosesDengan(const std::string& teks) {
  // Each line holds the pid and its command line, for the failure message.
  std::vector<std::string> v;
  for (const auto& d : fs::directory_iterator("/proc")) {
    const std::string pid = d.path().filename().string();
    // Skips /proc entries that are not pids, such as "self".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // This process is left out of the scan.
    if (std::stoi(pid) == getpid()) continue;
    for (const char* f : {"environ", "cmdline"}) {
      if (isiBerkas(d.path() / f).find(teks) != std::string::npos) {
        std::string cmd = isiBerkas(d.path() / "cmdline");
        // cmdline separates arguments with NUL bytes; turning them into spaces makes the line
        // readable.
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        v.push_back(pid + " " + cmd);
        // Each process is listed once, even if both of its files match.
        break;
      }
    }
  }
  return v;
}

// A test process that dies leaves no compositor, bus or portal behind: the same test, run as a
// child, starts a desktop, prints its folder and kills itself.
TEST(DesktopWaylandMatiUji, TakAdaProsesTersisaSetelahProsesUjiMati) {
  // Child branch, reached only through the variable set by the shell command below. It exits with
  // 3 when a desktop program is missing and 4 on other failures.
  if (getenv("KAVRA_WAYLAND_UJI_MATI")) {
    WaylandUji w;
    if (!w.siap()) std::_Exit(w.tidakTerpasang() ? 3 : 4);
    std::printf("folder %s\n", w.folder().c_str());
    // Flushed by hand because SIGKILL ends the process without flushing stdio, which would lose
    // the folder line.
    std::fflush(stdout);
    raise(SIGKILL);
  }
  // Reads the path of this executable so it can be run again as the child.
  char diri[4096];
  const ssize_t n = readlink("/proc/self/exe", diri, sizeof diri - 1);
  ASSERT_GT(n, 0);
  diri[n] = 0;
  const auto [keluar, st] = jalankanSh(
      "KAVRA_WAYLAND_UJI_MATI=1 '" + std::string(diri) +
      "' --gtest_filter=DesktopWaylandMatiUji.TakAdaProsesTersisaSetelahProsesUjiMati 2>&1");
  // Status 3 is the child's exit for a missing program.
  if (st == 3) GTEST_SKIP() << "a program of the desktop is not installed";
  const auto a = keluar.find("folder ");
  ASSERT_NE(a, std::string::npos) << "status " << st << "\n" << keluar;
  // Takes the text after "folder " (7 characters) up to the end of that line.
  const std::string folder = keluar.substr(a + 7, keluar.find('\n', a) - a - 7);
  ASSERT_FALSE(folder.empty());
  std::vector<std::string> sisa;
  // Polls for up to 10 s until no process mentions the folder; `sisa` keeps the last list for the
  // failure message.
  EXPECT_TRUE(tungguSampai([&] { return (sisa = prosesDengan(folder)).empty(); }, 10s))
      << testing::PrintToString(sisa);
  std::error_code ec;
  // The error_code overload keeps a missing or partly removed folder from throwing.
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kavra

#include "wayland_uji_test.moc"
