#!/usr/bin/python3
# Test portal backend: answers ScreenCast and RemoteDesktop requests of the desktop portal service
# without a dialog and drives the compositor's own RemoteDesktop/ScreenCast API.
#
# Usage: portal_uji.py FOLDER BUS_NAME [--pusat]
# With --pusat it also stands in for the portal service itself (org.freedesktop.portal.Desktop on a
# second connection), for what the installed service cannot show: RemoteDesktop version 2 with
# persist_mode and restore_token on SelectDevices. It checks what the service checks for the calls
# tests make (the granted devices before input) and nothing more.
# FOLDER holds the control files, read at each call:
#   jawaban   setuju | tanpa_kendali | tolak | batal  (default setuju)
#   versi_rd  the RemoteDesktop version to report (default 1)
# and log.jsonl, one JSON object per call, for the tests to read.
# The test interface org.kavra.PortalUji at /org/kavra/PortalUji has TutupSemua(), which stops
# every compositor session the way the desktop's "stop sharing" does.
import json
import os
import socket
import sys
import uuid

try:
    import dbus
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib
except ImportError as e:  # the fixture reports the missing package and the test skips
    print(e, file=sys.stderr)
    sys.exit(3)

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
FOLDER, NAMA = sys.argv[1], sys.argv[2]
PUSAT = '--pusat' in sys.argv[3:]
bus = dbus.SessionBus()
MRD, MSC = 'org.gnome.Mutter.RemoteDesktop', 'org.gnome.Mutter.ScreenCast'
SC, RD = 'org.freedesktop.impl.portal.ScreenCast', 'org.freedesktop.impl.portal.RemoteDesktop'
PROPS = 'org.freedesktop.DBus.Properties'
BATAS_ALIRAN_MS = 10000  # how long Start waits for the compositor's streams

sesi_semua = {}
token_dikenal = set()


def kendali(nama, bawaan):
    try:
        with open(os.path.join(FOLDER, nama)) as f:
            return f.read().strip() or bawaan
    except OSError:
        return bawaan


def biasa(v):
    """dbus values as plain JSON values."""
    if isinstance(v, dbus.Boolean):
        return bool(v)
    if isinstance(v, (dbus.Dictionary, dict)):
        return {str(k): biasa(x) for k, x in v.items()}
    if isinstance(v, (dbus.Array, dbus.Struct, list, tuple)):
        return [biasa(x) for x in v]
    if isinstance(v, (int, dbus.Byte)):
        return int(v)
    if isinstance(v, float):
        return float(v)
    return str(v)


def catat(metode, **isi):
    isi['metode'] = metode
    with open(os.path.join(FOLDER, 'log.jsonl'), 'a') as f:
        f.write(json.dumps(isi) + '\n')


def kosong():
    return dbus.Dictionary({}, signature='sv')


class Sesi(dbus.service.Object):
    def __init__(self, path, dengan_rd):
        super().__init__(bus, path)
        self.path = str(path)
        self.rd = self.sc = self.rd_obj = None
        self.aliran = {}  # node -> compositor stream path
        self.perangkat = 7
        self.mode_kursor = 0
        self.banyak = False
        self.token = None
        self.persist = 0
        self.ditutup_klien = False
        self.saat_tutup = []  # run when the compositor ends the session
        msc = dbus.Interface(bus.get_object(MSC, '/org/gnome/Mutter/ScreenCast'), MSC)
        if dengan_rd:
            mrd = dbus.Interface(bus.get_object(MRD, '/org/gnome/Mutter/RemoteDesktop'), MRD)
            self.rd_obj = bus.get_object(MRD, mrd.CreateSession())
            self.rd = dbus.Interface(self.rd_obj, MRD + '.Session')
            sid = self.rd_obj.Get(MRD + '.Session', 'SessionId', dbus_interface=PROPS)
            scp = msc.CreateSession({'remote-desktop-session-id': sid})
            self.rd_obj.connect_to_signal('Closed', self.tertutup, dbus_interface=MRD + '.Session')
        else:
            scp = msc.CreateSession(dbus.Dictionary({}, signature='sv'))
        sc_obj = bus.get_object(MSC, scp)
        self.sc = dbus.Interface(sc_obj, MSC + '.Session')
        if not dengan_rd:
            sc_obj.connect_to_signal('Closed', self.tertutup, dbus_interface=MSC + '.Session')

    def henti(self):
        try:
            (self.rd or self.sc).Stop()
        except dbus.DBusException:
            pass

    def tertutup(self):
        """The compositor ended the session: the portal is told unless it asked for it."""
        if self.path not in sesi_semua:
            return
        del sesi_semua[self.path]
        catat('Closed', sesi=self.path, oleh_klien=self.ditutup_klien)
        if not self.ditutup_klien:
            self.Closed()
            for f in self.saat_tutup:
                f()
        self.remove_from_connection()

    @dbus.service.method('org.freedesktop.impl.portal.Session', in_signature='', out_signature='')
    def Close(self):
        catat('Close', sesi=self.path)
        self.ditutup_klien = True
        self.henti()
        if self.path in sesi_semua:
            del sesi_semua[self.path]
            self.remove_from_connection()

    @dbus.service.signal('org.freedesktop.impl.portal.Session', signature='')
    def Closed(self):
        pass


def sesi_dari(sh):
    s = sesi_semua.get(str(sh))
    if s is None:
        raise dbus.DBusException('no such session', name='org.freedesktop.DBus.Error.InvalidArgs')
    return s


def sesi_baru(sh, dengan_rd, opsi):
    s = Sesi(sh, dengan_rd)
    sesi_semua[str(sh)] = s
    catat('CreateSession', antarmuka='RemoteDesktop' if dengan_rd else 'ScreenCast', sesi=str(sh),
          opsi=biasa(opsi))
    return dbus.UInt32(0), dbus.Dictionary({'session_id': dbus.String(str(sh))}, signature='sv')


def konektor_semua():
    """Connectors of the compositor's monitors, in its own order."""
    dc = dbus.Interface(bus.get_object('org.gnome.Mutter.DisplayConfig',
                                       '/org/gnome/Mutter/DisplayConfig'),
                        'org.gnome.Mutter.DisplayConfig')
    _, monitor, _, _ = dc.GetCurrentState()
    return [str(m[0][0]) for m in monitor]


def mulai(s, reply, rd):
    jawaban = kendali('jawaban', 'setuju')
    versi = int(kendali('versi_rd', '1'))
    tanda = {'sesi': s.path, 'jawaban': jawaban}
    token_ditolak = False
    if versi >= 2 and s.token is not None:
        if s.token in token_dikenal:
            token_dikenal.discard(s.token)  # single use
        else:
            token_ditolak = True  # unknown: asked anew, here granted per `jawaban`
    tanda['token_ditolak'] = token_ditolak
    if jawaban in ('tolak', 'batal'):
        kode = 2 if jawaban == 'tolak' else 1
        catat('Start', respons=kode, **tanda)
        return reply(dbus.UInt32(kode), kosong())
    konektor = konektor_semua() if s.banyak else ['']
    hasil = {}
    tunggu = {'sisa': len(konektor), 'selesai': False}

    def gagal(teks):
        if tunggu['selesai']:
            return
        tunggu['selesai'] = True
        catat('Start', respons=2, galat=teks, **tanda)
        s.henti()
        reply(dbus.UInt32(2), kosong())

    def tambah(urutan, path, obj, node):
        if tunggu['selesai']:
            return
        s.aliran[int(node)] = path
        p = obj.Get(MSC + '.Stream', 'Parameters', dbus_interface=PROPS)
        info = {'source_type': dbus.UInt32(1)}
        for k in ('position', 'size'):
            if k in p:
                info[k] = dbus.Struct((dbus.Int32(p[k][0]), dbus.Int32(p[k][1])), signature='ii')
        hasil[urutan] = (dbus.UInt32(node), dbus.Dictionary(info, signature='sv'))
        tunggu['sisa'] -= 1
        if tunggu['sisa'] > 0:
            return
        tunggu['selesai'] = True
        r = {'streams': dbus.Array([hasil[i] for i in sorted(hasil)], signature='(ua{sv})')}
        if rd:
            r['devices'] = dbus.UInt32(0 if jawaban == 'tanpa_kendali' else s.perangkat)
        if versi >= 2:
            t = str(uuid.uuid4())
            token_dikenal.add(t)
            r['restore_token'] = dbus.String(t)
            r['persist_mode'] = dbus.UInt32(s.persist or 2)
        catat('Start', respons=0, aliran=len(hasil), hasil=biasa(r), **tanda)
        reply(dbus.UInt32(0), dbus.Dictionary(r, signature='sv'))

    try:
        for i, k in enumerate(konektor):
            path = s.sc.RecordMonitor(k, {'cursor-mode': dbus.UInt32(s.mode_kursor)})
            obj = bus.get_object(MSC, path)
            obj.connect_to_signal('PipeWireStreamAdded',
                                  lambda node, i=i, path=path, obj=obj: tambah(i, path, obj, node),
                                  dbus_interface=MSC + '.Stream')
        (s.rd or s.sc).Start()
    except dbus.DBusException as e:
        return gagal(e.get_dbus_message())
    GLib.timeout_add(BATAS_ALIRAN_MS, lambda: gagal('no stream from the compositor') and False)


class BackendRd(dbus.service.Object):
    # The RemoteDesktop and ScreenCast interfaces share method names; dbus-python looks a method
    # up per class along the MRO with its interface, so each interface's methods live on their
    # own class of one object.
    @dbus.service.method(RD, in_signature='oosa{sv}', out_signature='ua{sv}')
    def CreateSession(self, h, sh, app, opsi):
        return sesi_baru(sh, True, opsi)

    @dbus.service.method(RD, in_signature='oosa{sv}', out_signature='ua{sv}')
    def SelectDevices(self, h, sh, app, opsi):
        s = sesi_dari(sh)
        s.perangkat = int(opsi.get('types', 7))
        s.persist = int(opsi.get('persist_mode', 0))
        if 'restore_token' in opsi:
            s.token = str(opsi['restore_token'])
        catat('SelectDevices', sesi=s.path, **biasa(opsi))
        return dbus.UInt32(0), kosong()

    @dbus.service.method(RD, in_signature='oossa{sv}', out_signature='ua{sv}',
                         async_callbacks=('reply', 'error'))
    def Start(self, h, sh, app, parent, opsi, reply, error):
        mulai(sesi_dari(sh), reply, True)

    def rd(self, sh):
        return sesi_dari(sh).rd

    @dbus.service.method(RD, in_signature='oa{sv}dd')
    def NotifyPointerMotion(self, sh, o, dx, dy):
        self.rd(sh).NotifyPointerMotionRelative(dx, dy)

    @dbus.service.method(RD, in_signature='oa{sv}udd')
    def NotifyPointerMotionAbsolute(self, sh, o, node, x, y):
        s = sesi_dari(sh)
        s.rd.NotifyPointerMotionAbsolute(s.aliran[int(node)], x, y)

    @dbus.service.method(RD, in_signature='oa{sv}iu')
    def NotifyPointerButton(self, sh, o, tombol, keadaan):
        self.rd(sh).NotifyPointerButton(tombol, bool(keadaan))

    @dbus.service.method(RD, in_signature='oa{sv}dd')
    def NotifyPointerAxis(self, sh, o, dx, dy):
        self.rd(sh).NotifyPointerAxis(dx, dy, dbus.UInt32(1 if o.get('finish') else 0))

    @dbus.service.method(RD, in_signature='oa{sv}ui')
    def NotifyPointerAxisDiscrete(self, sh, o, sumbu, langkah):
        self.rd(sh).NotifyPointerAxisDiscrete(sumbu, langkah)

    @dbus.service.method(RD, in_signature='oa{sv}iu')
    def NotifyKeyboardKeycode(self, sh, o, kode, keadaan):
        self.rd(sh).NotifyKeyboardKeycode(dbus.UInt32(kode), bool(keadaan))

    @dbus.service.method(RD, in_signature='oa{sv}iu')
    def NotifyKeyboardKeysym(self, sh, o, keysym, keadaan):
        self.rd(sh).NotifyKeyboardKeysym(dbus.UInt32(keysym), bool(keadaan))

    @dbus.service.method(RD, in_signature='oa{sv}uudd')
    def NotifyTouchDown(self, sh, o, node, slot, x, y):
        s = sesi_dari(sh)
        s.rd.NotifyTouchDown(s.aliran[int(node)], slot, x, y)

    @dbus.service.method(RD, in_signature='oa{sv}uudd')
    def NotifyTouchMotion(self, sh, o, node, slot, x, y):
        s = sesi_dari(sh)
        s.rd.NotifyTouchMotion(s.aliran[int(node)], slot, x, y)

    @dbus.service.method(RD, in_signature='oa{sv}u')
    def NotifyTouchUp(self, sh, o, slot):
        self.rd(sh).NotifyTouchUp(slot)


class Backend(BackendRd):
    @dbus.service.method(SC, in_signature='oosa{sv}', out_signature='ua{sv}')
    def CreateSession(self, h, sh, app, opsi):
        return sesi_baru(sh, False, opsi)

    @dbus.service.method(SC, in_signature='oosa{sv}', out_signature='ua{sv}')
    def SelectSources(self, h, sh, app, opsi):
        s = sesi_dari(sh)
        # The portal numbers cursor modes 1/2/4 (hidden/embedded/metadata), the compositor 0/1/2.
        s.mode_kursor = {1: 0, 2: 1, 4: 2}.get(int(opsi.get('cursor_mode', 1)), 0)
        s.banyak = bool(opsi.get('multiple', False))
        if 'persist_mode' in opsi:
            s.persist = int(opsi['persist_mode'])
        if 'restore_token' in opsi:
            s.token = str(opsi['restore_token'])
        catat('SelectSources', sesi=s.path, **biasa(opsi))
        return dbus.UInt32(0), kosong()

    @dbus.service.method(SC, in_signature='oossa{sv}', out_signature='ua{sv}',
                         async_callbacks=('reply', 'error'))
    def Start(self, h, sh, app, parent, opsi, reply, error):
        mulai(sesi_dari(sh), reply, False)

    @dbus.service.method(PROPS, in_signature='ss', out_signature='v')
    def Get(self, antarmuka, nama):
        return self.GetAll(antarmuka)[nama]

    @dbus.service.method(PROPS, in_signature='s', out_signature='a{sv}')
    def GetAll(self, antarmuka):
        if antarmuka == SC:
            return dbus.Dictionary({'AvailableSourceTypes': dbus.UInt32(1),
                                    'AvailableCursorModes': dbus.UInt32(7),
                                    'version': dbus.UInt32(4)}, signature='sv')
        if antarmuka == RD:
            return dbus.Dictionary({'AvailableDeviceTypes': dbus.UInt32(7),
                                    'version': dbus.UInt32(int(kendali('versi_rd', '1')))},
                                   signature='sv')
        return kosong()


class Kendali(dbus.service.Object):
    @dbus.service.method('org.kavra.PortalUji', in_signature='', out_signature='u')
    def TutupSemua(self):
        daftar = list(sesi_semua.values())
        for s in daftar:
            s.henti()
        catat('TutupSemua', jumlah=len(daftar))
        return dbus.UInt32(len(daftar))


P = 'org.freedesktop.portal.'


class Permintaan(dbus.service.Object):
    """A request handle of the stand-in portal service: answered once with Response."""

    def __init__(self, sambungan, path):
        super().__init__(sambungan, path)

    @dbus.service.signal(P + 'Request', signature='ua{sv}')
    def Response(self, kode, hasil):
        pass

    @dbus.service.method(P + 'Request', in_signature='', out_signature='')
    def Close(self):
        self.remove_from_connection()


class SesiPusat(dbus.service.Object):
    def __init__(self, sambungan, path):
        super().__init__(sambungan, path)
        self.path = str(path)
        self.perangkat = 0  # granted at Start

    @dbus.service.method(P + 'Session', in_signature='', out_signature='')
    def Close(self):
        s = sesi_semua.get(self.path)
        if s is not None:
            s.Close()
        self.remove_from_connection()

    @dbus.service.signal(P + 'Session', signature='a{sv}')
    def Closed(self, rincian):
        pass


class Pusat(dbus.service.Object):
    """org.freedesktop.portal.RemoteDesktop version 2 and ScreenCast over the test backend."""

    def __init__(self, sambungan):
        super().__init__(sambungan, '/org/freedesktop/portal/desktop')
        self.sambungan = sambungan
        self.sesi = {}

    def jalur(self, jenis, pengirim, token):
        return '/org/freedesktop/portal/desktop/%s/%s/%s' % (
            jenis, pengirim[1:].replace('.', '_'), token)

    def jawab(self, pengirim, opsi, kerja):
        """Runs kerja(selesai) for a request; selesai(kode, hasil) emits its Response."""
        h = self.jalur('request', pengirim, str(opsi.get('handle_token', uuid.uuid4().hex)))
        r = Permintaan(self.sambungan, h)

        def selesai(kode, hasil):
            def kirim():
                r.Response(dbus.UInt32(kode), dbus.Dictionary(hasil, signature='sv'))
                r.remove_from_connection()
                return False
            GLib.idle_add(kirim)
        kerja(selesai)
        return dbus.ObjectPath(h)

    def buat(self, pengirim, opsi, dengan_rd):
        sh = self.jalur('session', pengirim, str(opsi.get('session_handle_token', 's')))
        sp = SesiPusat(self.sambungan, sh)
        self.sesi[sh] = sp

        def kerja(selesai):
            sesi_baru(sh, dengan_rd, opsi)
            sesi_semua[sh].saat_tutup.append(lambda: sp.Closed(kosong()))
            selesai(0, {'session_handle': dbus.String(sh)})
        return self.jawab(pengirim, opsi, kerja)

    def mulai(self, sh, opsi, pengirim, dengan_rd):
        sp = self.sesi[str(sh)]

        def kerja(selesai):
            def balas(kode, hasil):
                sp.perangkat = int(hasil.get('devices', 0))
                selesai(int(kode), hasil)
            # the two interfaces' Start share a name: each is taken from its own class
            kelas = BackendRd if dengan_rd else Backend
            kelas.Start(backend, '/', sh, '', '', opsi, balas, None)
        return self.jawab(pengirim, opsi, kerja)

    def masukan(self, sh, perlu):
        sp = self.sesi.get(str(sh))
        if sp is None or not (sp.perangkat & perlu):
            raise dbus.DBusException('Session is not allowed to call this input method',
                                     name='org.freedesktop.portal.Error.NotAllowed')

    @dbus.service.method(P + 'RemoteDesktop', in_signature='a{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def CreateSession(self, opsi, pengirim=None):
        return self.buat(pengirim, opsi, True)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def SelectDevices(self, sh, opsi, pengirim=None):
        return self.jawab(pengirim, opsi, lambda selesai: selesai(
            *backend.SelectDevices('/', sh, '', opsi)))

    @dbus.service.method(P + 'RemoteDesktop', in_signature='osa{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def Start(self, sh, induk, opsi, pengirim=None):
        return self.mulai(sh, opsi, pengirim, True)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}udd')
    def NotifyPointerMotionAbsolute(self, sh, o, node, x, y):
        self.masukan(sh, 2)
        backend.NotifyPointerMotionAbsolute(sh, o, node, x, y)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}dd')
    def NotifyPointerMotion(self, sh, o, dx, dy):
        self.masukan(sh, 2)
        backend.NotifyPointerMotion(sh, o, dx, dy)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}iu')
    def NotifyPointerButton(self, sh, o, tombol, keadaan):
        self.masukan(sh, 2)
        backend.NotifyPointerButton(sh, o, tombol, keadaan)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}dd')
    def NotifyPointerAxis(self, sh, o, dx, dy):
        self.masukan(sh, 2)
        backend.NotifyPointerAxis(sh, o, dx, dy)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}ui')
    def NotifyPointerAxisDiscrete(self, sh, o, sumbu, langkah):
        self.masukan(sh, 2)
        backend.NotifyPointerAxisDiscrete(sh, o, sumbu, langkah)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}iu')
    def NotifyKeyboardKeycode(self, sh, o, kode, keadaan):
        self.masukan(sh, 1)
        backend.NotifyKeyboardKeycode(sh, o, kode, keadaan)

    @dbus.service.method(P + 'RemoteDesktop', in_signature='oa{sv}iu')
    def NotifyKeyboardKeysym(self, sh, o, keysym, keadaan):
        self.masukan(sh, 1)
        backend.NotifyKeyboardKeysym(sh, o, keysym, keadaan)


class PusatSc(Pusat):
    @dbus.service.method(P + 'ScreenCast', in_signature='a{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def CreateSession(self, opsi, pengirim=None):
        return self.buat(pengirim, opsi, False)

    @dbus.service.method(P + 'ScreenCast', in_signature='oa{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def SelectSources(self, sh, opsi, pengirim=None):
        return self.jawab(pengirim, opsi, lambda selesai: selesai(
            *backend.SelectSources('/', sh, '', opsi)))

    @dbus.service.method(P + 'ScreenCast', in_signature='osa{sv}', out_signature='o',
                         sender_keyword='pengirim')
    def Start(self, sh, induk, opsi, pengirim=None):
        return self.mulai(sh, opsi, pengirim, False)

    @dbus.service.method(P + 'ScreenCast', in_signature='oa{sv}', out_signature='h')
    def OpenPipeWireRemote(self, sh, opsi):
        k = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        k.connect(os.path.join(os.environ['XDG_RUNTIME_DIR'], 'pipewire-0'))
        fd = dbus.types.UnixFd(k.fileno())  # the message holds its own copy
        k.close()
        return fd

    @dbus.service.method(PROPS, in_signature='ss', out_signature='v')
    def Get(self, antarmuka, nama):
        return self.GetAll(antarmuka)[nama]

    @dbus.service.method(PROPS, in_signature='s', out_signature='a{sv}')
    def GetAll(self, antarmuka):
        if antarmuka == P + 'ScreenCast':
            return backend.GetAll(SC)
        if antarmuka == P + 'RemoteDesktop':
            return backend.GetAll(RD)
        return kosong()


backend = Backend(bus, '/org/freedesktop/portal/desktop')
kendali_obj = Kendali(bus, '/org/kavra/PortalUji')
nama = dbus.service.BusName(NAMA, bus, do_not_queue=True)
if PUSAT:
    sambungan_pusat = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])
    pusat = PusatSc(sambungan_pusat)
    nama_pusat = dbus.service.BusName('org.freedesktop.portal.Desktop', sambungan_pusat,
                                      do_not_queue=True)
GLib.MainLoop().run()
