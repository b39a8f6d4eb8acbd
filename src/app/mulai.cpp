#include "app/mulai.h"

#include <csignal>
#include <filesystem>
#include <thread>

#include "dasar/folder_data.h"
#include "dasar/id_aplikasi.h"
#include "dasar/jembatan_ui.h"
#include "dasar/log.h"
#include "dasar/nama.h"
#include "dasar/versi.h"
#include "sandi/kunci_identitas.h"

namespace kavra {

int mulaiProgram(const LangkahMulai& langkah) {
  std::string folder = folderData();
  logBuka((std::filesystem::path(folder) / "remote-kavra.log").string());
  catatf("%s mulai (%s)", kVersi, namaOS());
  idAplikasi();  // keeps id.txt from the first start on
  // The identity key too: made at the first start, and a damaged one is reported (and replaced)
  // now rather than at the first session.
  if (auto k = kunciIdentitas(); !k) catatf("kunci identitas: %v", k.error().teks);
  if (langkah.siapkan) langkah.siapkan();
  aturKaitUI(langkah.kirimUtama);
  std::jthread tuan;
  if (langkah.jalankanTuan) tuan = std::jthread(langkah.jalankanTuan);
  int kode = langkah.jalankanLoop ? langkah.jalankanLoop() : 0;
  // The host loop runs for the whole life of the process; it ends with it.
  if (tuan.joinable()) tuan.detach();
  return kode;
}

int tungguSinyal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}

}  // namespace kavra
