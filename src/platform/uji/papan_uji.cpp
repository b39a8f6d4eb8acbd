/*
 * A memory clipboard whose setters all go through ubah. Without aturLambat, ubah applies the
 * change under mu_ at once. After aturLambat it hands the change to a thread that sleeps `tunda`
 * and then applies it, while the setter waits up to `batas`. Every applied change, aturRahasia
 * included, advances nomor_ by one, and text and file list exclude each other. The slow-change
 * threads are kept in lambat_ and joined when the clipboard is destroyed.
 */
#include "platform/uji/papan_uji.h"

#include <condition_variable>
#include <memory>

namespace kavra {

// Threads are moved out under mu_ and joined only after it is released, since each of them locks
// mu_ to apply its change.
PapanUji::~PapanUji() {
  std::vector<std::jthread> lambat;
  {
    std::lock_guard l(mu_);
    lambat.swap(lambat_);
  }
}  // joined here, before the members they touch go

template <typename F>
bool PapanUji::ubah(F f) {
  std::chrono::milliseconds tunda, batas;
  {
    std::lock_guard l(mu_);
    tunda = tunda_;
    batas = batas_;
    if (tunda.count() <= 0) {
      ++nomor_;
      f();
      return true;
    }
  }
  struct Tugas {
    std::mutex mu;
    std::condition_variable cv;
    bool selesai = false, batal = false;
  };
  // The shared Tugas outlives a setter that gave up waiting, so a late worker still has valid
  // flags to read.
  auto t = std::make_shared<Tugas>();
  std::jthread pekerja([this, t, tunda, f] {
    std::this_thread::sleep_for(tunda);
    // The worker holds t->mu while checking batal and applying, so applying and giving up exclude
    // each other. A worker that wakes after the setter's timeout sees batal and leaves the
    // clipboard and nomor_ untouched.
    std::lock_guard lt(t->mu);
    if (t->batal) return;
    {
      std::lock_guard l(mu_);
      ++nomor_;
      f();
    }
    t->selesai = true;
    t->cv.notify_all();
  });
  {
    std::lock_guard l(mu_);
    lambat_.push_back(std::move(pekerja));
  }
  std::unique_lock lt(t->mu);
  if (!t->cv.wait_for(lt, batas, [&] { return t->selesai; })) t->batal = true;
  return t->selesai;
}

void PapanUji::aturRahasia(const std::string& teks) {
  std::lock_guard l(mu_);
  ++nomor_;
  teks_ = teks;
  rahasia_ = true;
  file_.reset();
}

void PapanUji::aturLambat(std::chrono::milliseconds tunda, std::chrono::milliseconds batas) {
  std::lock_guard l(mu_);
  tunda_ = tunda;
  batas_ = batas;
}

std::int64_t PapanUji::nomor() {
  std::lock_guard l(mu_);
  return nomor_;
}

std::optional<std::string> PapanUji::baca() {
  std::lock_guard l(mu_);
  // A secret text still advanced the counter, but reads as nothing.
  return rahasia_ ? std::nullopt : teks_;
}

bool PapanUji::atur(const std::string& teks) {
  return ubah([this, teks] {
    teks_ = teks;
    rahasia_ = false;
    file_.reset();
  });
}

std::optional<std::vector<std::filesystem::path>> PapanUji::fileBaca() {
  std::lock_guard l(mu_);
  return file_;
}

bool PapanUji::fileAtur(const std::vector<std::filesystem::path>& daftar) {
  // Keep only the non-empty paths, as a file clipboard holds only real entries.
  std::vector<std::filesystem::path> isi;
  for (const auto& p : daftar) {
    if (!p.empty()) isi.push_back(p);
  }
  return ubah([this, isi = std::move(isi)] {
    teks_.reset();
    rahasia_ = false;
    // A list left empty by filtering still counts as a change and clears both the text and the
    // files.
    if (isi.empty()) {
      file_.reset();
    } else {
      file_ = isi;
    }
  });
}

}  // namespace kavra
