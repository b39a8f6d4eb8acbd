#pragma once
// UrusFilePenonton: the viewer's side of file transfer for one session: the transfer ids and the
// requests waiting for the host's answers, the upload of a batch of files and folders with the
// paste request after it, and the fetch of the files the remote user copied (one batch at a
// time) into the download folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "berkas/pengaturan_berkas.h"
#include "dasar/antrian.h"
#include "dasar/galat.h"

namespace kavra {

class UrusFilePenonton {
 public:
  using AntrianJawab = Antrian<nlohmann::json>;
  // kirim: sends one command object to the host (never blocks for long); kabar: shows a notice.
  // Both may be called from any task that runs a transfer.
  using Kirim = std::function<void(const nlohmann::json&)>;
  using Kabar = std::function<void(const std::string&)>;
  // kirimPotongan: sends one binary upload chunk (byte 2, the id as 32-bit little-endian, the
  // data) to the host; it may change the bytes in place. False when the link is gone. Without
  // it, uploads stay in "file_isi" commands.
  using KirimPotongan = std::function<bool(std::span<std::uint8_t>)>;

  UrusFilePenonton(Kirim kirim, Kabar kabar, PengaturanBerkas atur,
                   KirimPotongan kirimPotongan = {});
  // henti(). Never on the batch's own task: the owner lets go of its last reference elsewhere
  // (the session owns it and is itself never destroyed inside its callbacks).
  ~UrusFilePenonton();
  UrusFilePenonton(const UrusFilePenonton&) = delete;
  UrusFilePenonton& operator=(const UrusFilePenonton&) = delete;

  // A new transfer id with its reply queue (8 entries), registered until lepas(id).
  std::pair<std::int64_t, std::shared_ptr<AntrianJawab>> baru();
  void lepas(std::int64_t id);
  // The first reply on `q`, or {"jenis":"file_galat","pesan":"komputer itu tidak menjawab"} when
  // `batas` passes first or the session has ended.
  static nlohmann::json tungguJawab(AntrianJawab& q, std::chrono::milliseconds batas);

  // Routes one reply ("jenis" beginning with "file_") to the request waiting on its "id", without
  // waiting; dropped when none waits or its queue is full. A "file_info" of a running fetch
  // creates the fetch's local file first, so no chunk can come before it. Message-loop task.
  void teruskan(const nlohmann::json& j);
  // Writes one file chunk (first byte 2) to its fetch's file and acknowledges it; a chunk of no
  // running fetch is neither written nor acknowledged. Message-loop task.
  void potong(std::span<const std::uint8_t> payload);

  // Uploads the paths in order (folders packed to a temporary ZIP first) and asks the host to
  // paste those that arrived, with progress and result notices. Blocks the calling task only.
  void kirimFiles(const std::vector<std::filesystem::path>& jalur);
  // Uploads one file of `ukuran` bytes; `folder` marks a packed folder for the host to unpack.
  // When the host's "file_ok" offers a window ("jendela") and binary chunks can be sent, the
  // upload answers {"t":"file_biner"} and sends its data as binary chunks, up to that window
  // (at most kJendelaUnggah) unanswered; otherwise as "file_isi", one at a time. Returns the
  // transfer id, or the failure text.
  Hasil<std::int64_t> kirimSatu(const std::filesystem::path& path, std::int64_t ukuran, int posisi,
                                int jumlah, bool folder = false);
  // Packs `folder` into a new temporary folder; returns the archive's path.
  Hasil<std::filesystem::path> zipFolderSementara(const std::filesystem::path& folder);

  // Fetches one host path into `tujuan` under its safe, unique name; returns the local path, or
  // the reason ("gagal" when the host's "file_galat" had none). A fetch that fails leaves no
  // local file. `folder`, when given, is set when the host said the file is a packed folder.
  Hasil<std::filesystem::path> ambilSatu(const std::string& pathTuan,
                                         const std::filesystem::path& tujuan, int posisi = 1,
                                         int jumlah = 1, bool* folder = nullptr);

  // Receives the local paths of a fetch batch, in order; called on the batch's task. Every
  // path is absolute and lies in the download folder.
  using Siap = std::function<void(const std::vector<std::filesystem::path>&)>;
  // Starts a fetch batch of the host paths on a task of its own, unless a batch is running:
  // then the whole list is dropped and false returned. Any task; never waits for a fetch.
  bool mulaiAmbilSemua(std::vector<std::string> jalurTuan, Siap siap);
  // The fetch batch on the calling task: each host path in turn into the download folder (a
  // packed folder is unpacked there), progress notices, `siap` with the fetched paths and a
  // closing notice; failures are collected in one notice. False (nothing done) when a batch is
  // already running.
  bool ambilSemua(const std::vector<std::string>& jalurTuan, const Siap& siap);

  // A copied batch announced with `ukuran` bytes in all: started as mulaiAmbilSemua does when it
  // is at most batasTanyaAmbil; a larger one waits, replacing any batch that waited before, and
  // a notice asks the user (true: started now). terimaTawaran() starts the waiting batch;
  // tawaran() gives its question, empty when none waits. Any task.
  bool tawarkanAmbil(std::vector<std::string> jalurTuan, std::int64_t ukuran, Siap siap);
  bool terimaTawaran();
  std::string tawaran();

  // The session is over: every waiting request gets the no-answer reply at once, and running
  // fetches end. Later requests fail the same way without waiting. Any task.
  void tutup();
  // tutup(), then joins the fetch batch once it has made its last callbacks. Any task; on the
  // batch's own task it only closes.
  void henti();

 private:
  struct Fd;
  struct Ambil {
    std::filesystem::path tujuan;  // the folder the file goes to
    std::int64_t ukuran = -1;      // the announced size of a file; -1 for a packed folder
    std::int64_t ditulis = 0;      // bytes written
    std::shared_ptr<Fd> f;         // set once "file_info" has been handled
    std::filesystem::path path;    // the local file, once created
    std::shared_ptr<Antrian<std::string>> selesai = std::make_shared<Antrian<std::string>>(1);
  };

  void ambilBatch(const std::vector<std::string>& jalurTuan, const Siap& siap);

  const Kirim kirim_;
  const Kabar kabar_;
  const PengaturanBerkas atur_;
  const KirimPotongan kirimPotongan_;

  std::mutex mu_;  // guards the fields below
  std::int64_t no_ = 0;
  bool tutup_ = false;
  std::map<std::int64_t, std::shared_ptr<AntrianJawab>> tunggu_;
  std::map<std::int64_t, Ambil> ambil_;
  bool sibukAmb_ = false;     // a fetch batch is running
  std::int64_t diambil_ = 0;  // bytes fetched in this session, against atur_.kuotaAmbil
  struct Tawaran {
    std::vector<std::string> jalur;
    Siap siap;
    std::string tanya;
  };
  std::optional<Tawaran> tawaran_;  // a large batch waiting for the user
  std::jthread batch_;              // the last fetch batch started by mulaiAmbilSemua
};

// The host paths of a "papan_file" notice worth fetching: the non-empty "path" texts of the
// "daftar" entries, without those in the host's paste area (pasted from this viewer). Entries
// that are not objects with a text "path" are skipped; a notice without a list gives nothing.
std::vector<std::string> jalurPapanFile(const nlohmann::json& j);
// The sum of the non-negative "ukuran" numbers of those same entries.
std::int64_t ukuranPapanFile(const nlohmann::json& j);

// The fetched paths that may go to the clipboard, lexically normal: absolute, below `folder`
// (lexically) and free of control and direction characters; every other path is dropped with a
// log line.
std::vector<std::filesystem::path> jalurSiapAman(const std::vector<std::filesystem::path>& jalur,
                                                 const std::filesystem::path& folder);

// The local key that pastes, named in the notice after a fetch.
inline constexpr const char* kTombolTempelLokal = "Ctrl+V";

}  // namespace kavra
