// The relay's rules when several relays share their codes through Redis: hosts register under a
// code claimed there, viewers find their host's relay there, and a viewer whose host is on
// another relay is carried over a link dialled to that relay for it alone, so back-pressure,
// memory and limits work as for a viewer and a host on one relay.
#include <nlohmann/json.hpp>

#include "dasar/format.h"
#include "dasar/log.h"
#include "relay/inti_relay.h"
#include "relay/janji.h"
#include "relay/simpan_kode.h"
#include "relay/teks_log.h"

namespace kavra {
namespace {

// Random codes offered to Redis per claim, and claims before a host is refused as "full".
constexpr std::size_t kKandidat = 20;
constexpr int kPutaran = 10;

}  // namespace

void IntiRelay::pasangBersama(BersamaRedis& b, asio::ssl::context& tlsKeluar) {
  bersama_ = &b;
  tlsKeluar_ = &tlsKeluar;
}

void IntiRelay::perbaruiBersama() {
  if (!bersama_) return;
  // Queued under the registry lock, like a departed host's release in lepas: Redis then sees
  // the two in the order they happened here, and a renewal never brings back a code released
  // after its snapshot. The Redis link only queues; it never answers on this thread.
  std::lock_guard kunci(mu_);
  bersama_->perbarui(kode_.semuaDaring(), [this](Hasil<HasilPerbarui> h) {
    // A failure is logged once by the Redis link's watcher.
    if (!h) return;
    if (h->terbitLagi > 0) {
      catatf("kavra-relay: %d kode diterbitkan lagi ke redis", h->terbitLagi);
    }
    for (const auto& hilang : h->hilang) {
      // Another relay took the code while Redis had forgotten it: the host registers again.
      std::shared_ptr<Tautan> t;
      {
        std::lock_guard k(mu_);
        if (auto nomor = kode_.cari(hilang)) {
          if (auto it = tautan_.find(*nomor); it != tautan_.end()) t = it->second.tautan.lock();
        }
      }
      if (t) {
        catatf("tautan %d: kodenya dipegang relay lain; tautan ditutup", t->nomor());
        t->tutupAsing("kode dipegang relay lain");
      }
    }
  });
}

void IntiRelay::pergiBersama() {
  if (!bersama_) return;
  std::vector<std::string> kode;
  {
    std::lock_guard k(mu_);
    for (auto& d : kode_.semuaDaring()) kode.push_back(std::move(d.kode));
  }
  bersama_->pergi(kode);
}

asio::awaitable<std::optional<int>> IntiRelay::klaim(const std::vector<std::string>& kandidat,
                                                     const std::string& sidik, ModeKlaim mode) {
  // The Redis link answers every command within its own limits; this one only guards against a
  // lost answer.
  auto r = co_await tungguJanji<Hasil<int>>(
      [&](auto selesai) { bersama_->klaim(kandidat, sidik, mode, std::move(selesai)); },
      atur_.batasRedis * 4);
  if (!r || !*r) {
    catatf("kavra-relay: klaim kode di redis gagal: %s", r ? r->error().teks : "tanpa jawaban");
    co_return std::nullopt;
  }
  co_return **r;
}

asio::awaitable<bool> IntiRelay::salamTuanBersama(Tautan& t, const Salam& s) {
  const std::string sidik = s.toko.empty() ? std::string() : SimpanKode::sidik(s.toko);
  std::string kode;
  bool gagalRedis = false, terpasang = false;
  // Takes a claimed code here. Two hosts of this relay may claim the same code at once (a code
  // is offered only while it is not online here): the second then tries again.
  auto pasang = [&] {
    std::lock_guard k(mu_);
    auto* d = data(t);
    terpasang = d && !t.tertutup() && kode_.pasang(kode, t.nomor(), sidik);
    if (!terpasang) return false;
    d->komputer = s.komputer;
    d->os = s.os;
    d->kode = kode;
    return true;
  };
  // The previous code first. While the relay that held it still looks alive, its host may be
  // this one coming over from it: wait for that relay's lease to run out.
  bool lamaDaring = false;
  {
    std::lock_guard k(mu_);
    lamaDaring = kode_.daring(s.kodeLama);
  }
  if (!sidik.empty() && kodeSah(s.kodeLama) && !lamaDaring) {
    const auto akhir = std::chrono::steady_clock::now() + atur_.sewaSimpul * 3 / 2;
    asio::steady_timer jeda(co_await asio::this_coro::executor);
    const std::vector<std::string> lama{s.kodeLama};
    for (;;) {
      auto r = co_await klaim(lama, sidik, ModeKlaim::Lama);
      if (!r) {
        gagalRedis = true;
        break;
      }
      if (*r == 0) {
        kode = s.kodeLama;
        if (!pasang() && !t.tertutup()) kode.clear();
        break;
      }
      if (*r != -2 || t.tertutup() || std::chrono::steady_clock::now() >= akhir) break;
      jeda.expires_after(atur_.sewaSimpul / 4);
      asio::error_code ec;
      co_await jeda.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
  // Then codes nobody held lately, then any free code.
  for (int putaran = 0; kode.empty() && !gagalRedis && !t.tertutup() && putaran < kPutaran;
       ++putaran) {
    std::vector<std::string> kandidat;
    {
      std::lock_guard k(mu_);
      while (kandidat.size() < kKandidat) {
        std::string acak = DaftarKode::kodeAcak();
        if (!kode_.daring(acak)) kandidat.push_back(std::move(acak));
      }
    }
    auto r = co_await klaim(kandidat, sidik, putaran == 0 ? ModeKlaim::Baru : ModeKlaim::Apa);
    if (!r) {
      gagalRedis = true;
    } else if (*r >= 0) {
      kode = kandidat[static_cast<std::size_t>(*r)];
    }
    if (!kode.empty() && !pasang() && !t.tertutup()) kode.clear();
  }
  if (gagalRedis) {
    catatf("tautan %d: tuan ditolak: redis tidak dapat dipakai", t.nomor());
    tolak(t, kTolakBersama);
    co_return false;
  }
  if (kode.empty() || !terpasang) {
    // Closed meanwhile: the claim is given back.
    if (!kode.empty()) bersama_->lepas(kode);
    if (!t.tertutup()) {
      catatf("tautan %d: tuan ditolak: %s", t.nomor(), kTolakPenuh);
      tolak(t, kTolakPenuh);
    }
    co_return false;
  }
  siapTuan(t, s, kode);
  co_return true;
}

asio::awaitable<bool> IntiRelay::salamPenontonBersama(Tautan& t, const Salam& s,
                                                      const BingkaiMasuk& b) {
  auto r = co_await tungguJanji<Hasil<HasilCari>>(
      [&](auto selesai) { bersama_->cari(t.kunciAlamat(), s.kode, std::move(selesai)); },
      atur_.batasRedis * 4);
  if (!r || !*r) {
    // Without Redis this relay still serves its own hosts, under its own look-up limit.
    co_return salamPenonton(t, s);
  }
  const HasilCari& h = **r;
  if (h.jenis == HasilCari::Jenis::Batas) {
    catatf("tautan %d: penonton ditolak: batas kode salah dari %s", t.nomor(), t.kunciAlamat());
    tolak(t, kTolakBatasCari);
    co_return false;
  }
  if (h.jenis == HasilCari::Jenis::TakDikenal) {
    if (h.kenaBatas) ++stat_.batasCariKena;
    catatf("tautan %d: penonton ditolak: kode tidak dikenal", t.nomor());
    tolak(t, susunTeks(kTolakTakDikenal, s.kode));
    co_return false;
  }
  if (h.simpul == bersama_->id()) co_return salamPenonton(t, s, false);
  co_return sambungKeSimpul(t, s, b, h.alamat);
}

bool IntiRelay::sambungKeSimpul(Tautan& t, const Salam& s, const BingkaiMasuk& b,
                                const std::string& alamat) {
  auto n =
      std::make_shared<Tautan>(*this, asio::make_strand(io_), *tlsKeluar_, nomorBaru(), alamat);
  n->lintas.kodeDicari = s.kode;
  n->lintas.pasangan = t.weak_from_this();
  t.lintas.pasangan = n;
  t.lintas.disambung = true;
  {
    std::lock_guard k(mu_);
    if (auto* d = data(t)) {
      d->komputer = s.komputer;
      d->os = s.os;
    }
  }
  // The pings come from the relay that holds the host, and the answers go back to it.
  t.terimaSalam(s, false);
  ++stat_.penonton;
  masuk(n);
  catatf("tautan %d: penonton untuk kode di relay %s, lewat tautan %d", t.nomor(), alamat,
         n->nomor());
  ++stat_.bingkaiKeSimpul;
  stat_.byteKeSimpul += b.ukuran();
  n->kirim(teruskanUtuh(b));
  n->mulai();
  return true;
}

std::shared_ptr<Tautan> IntiRelay::dariSimpul(Tautan& n, const BingkaiMasuk& b) {
  auto v = n.lintas.pasangan.lock();
  if (!v || v->tertutup()) return nullptr;
  std::optional<BingkaiKirim> keluar;
  if (b.jenis() == kBingkaiBiner && n.lintas.diterima) {
    keluar = teruskanUtuh(b);
  } else {
    auto p = uraiBingkai(b, atur_.json);
    if (!p) {
      ++stat_.dibuang;
      return nullptr;
    }
    if (!n.lintas.diterima) {
      if (p->Jenis == "siap") {
        // The other relay names the session so this one can end it for the viewer; the viewer
        // gets the answer as a relay of its own would give it.
        n.lintas.diterima = true;
        n.lintas.idSesiJauh = p->ID;
        auto tanpaId = denganId(b, std::move(*p), 0);
        if (!tanpaId) return nullptr;
        keluar = std::move(*tanpaId);
      } else {
        n.lintas.diakhiri = true;
        ++stat_.tolak[static_cast<std::size_t>(alasanTolak(p->Teks))];
        keluar = teruskanUtuh(b);
      }
    } else {
      if (p->Jenis == "remote_selesai") n.lintas.diakhiri = true;
      keluar = teruskanUtuh(b);
    }
  }
  ++stat_.bingkaiDariSimpul;
  stat_.byteDariSimpul += b.ukuran();
  v->kirim(std::move(*keluar));
  if (n.lintas.diakhiri)
    v->tutupSetelahKirim(n.lintas.diterima ? "sesi selesai" : "ditolak relay lain");
  return v;
}

void IntiRelay::akhiriPasangan(Tautan& n, Tautan& v) {
  if (v.tertutup()) return;
  if (!n.lintas.diakhiri) {
    // The other relay went without a word: the viewer hears what it hears when its host goes,
    // or, before it was admitted, that its host cannot be reached.
    Pesan p;
    if (n.lintas.diterima) {
      p.Jenis = "remote_selesai";
      p.ID = n.lintas.idSesiJauh;
      p.Teks = kSelesaiTuanPergi;
      catatf("tautan %d: relay %s terputus; sesi %d selesai", v.nomor(), n.alamat(),
             n.lintas.idSesiJauh);
    } else {
      p.Jenis = kJenisTolak;
      p.Teks = susunTeks(kTolakTakDikenal, n.lintas.kodeDicari);
      ++stat_.tolak[static_cast<std::size_t>(AlasanTolak::TakDikenal)];
      catatf("tautan %d: relay %s tidak dapat dihubungi", v.nomor(), n.alamat());
    }
    v.kirimPesan(p);
  }
  v.tutupSetelahKirim("relay lain terputus");
}

}  // namespace kavra
