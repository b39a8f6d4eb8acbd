#pragma once
// UrusFileTuan: the host's file service for one session. It stores uploads (on the Desktop, or in
// the paste area for a later paste), pastes finished uploads into the active window, and sends
// requested files and folders (packed as ZIP while they are sent) back as file chunks.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "berkas/bagi_papan.h"
#include "berkas/fd_lokal.h"
#include "berkas/pengaturan_berkas.h"
#include "berkas/perintah_file_tuan.h"
#include "dasar/antrian.h"
#include "protokol/penulis.h"

namespace kavra {

class UrusFileTuan {
 public:
  // Replies go to `ke` as "remote_teks", chunks as binary "remote_layar", both with `idSesi`.
  // Only what `bagi` allows is fetched (nothing when it is null).
  UrusFileTuan(std::shared_ptr<Penulis> ke, std::uint64_t idSesi, PengaturanBerkas atur,
               std::shared_ptr<const BagiPapan> bagi);
  // Ends every transfer (tutup()).
  ~UrusFileTuan();
  UrusFileTuan(const UrusFileTuan&) = delete;
  UrusFileTuan& operator=(const UrusFileTuan&) = delete;

  // Handles one file command's JSON text and returns after its reply is written (a fetch goes on
  // in a task of its own). False, doing nothing, when the text is not a command record or its
  // kind does not begin with "file_"; the caller then answers for it. One command at a time:
  // the caller serialises these calls with tutup().
  bool tangani(std::string_view teks);
  // Handles one binary upload chunk (the payload of a binary "remote_input": byte 2, the
  // transfer id as 32-bit little-endian, the data) as "file_isi" would its data, for an upload
  // whose viewer took up the binary offer; answered with "file_ok" or "file_galat" the same way.
  // A payload too short to name its upload is dropped. Serialised like tangani().
  void tanganiPotongan(std::span<const std::uint8_t> payload);

  // Ends every transfer: unfinished uploads are closed and deleted, running fetches are told to
  // stop ("dibatalkan") and their tasks joined. Pasteable files are forgotten (they stay on disk).
  void tutup();
  // Closes and deletes the open upload `id`, if any, without an answer. Serialised like
  // tangani().
  void buangUnggah(std::int64_t id) { buang(id); }
  // Tells every running fetch to stop and refuses new ones, without waiting. Any task.
  void hentikanAmbil();

  // Answers "file_galat" with `pesan` for `id`. Any task.
  void galat(std::int64_t id, const std::string& pesan);

  // The JSON text of a reply as the writers send it (keys sorted, bad UTF-8 replaced).
  static std::string teksJawab(const nlohmann::json& j);

 private:
  struct Masuk {
    FdLokal f;
    std::filesystem::path path;
    std::int64_t diterima = 0;
    std::int64_t ukuran = 0;
    bool tempel = false;
    bool folder = false;
    bool biner = false;  // the viewer sends this upload's data as binary chunks
  };
  using AntrianAck = Antrian<char>;
  struct Pengirim {
    std::shared_ptr<std::atomic<bool>> selesai;
    std::jthread tugas;
  };

  void balas(const nlohmann::json& j);
  // Uploads open plus fetches being sent.
  int transferJalan();
  void kirim(const PerintahFileTuan& p);
  void isi(const PerintahFileTuan& p);
  // Appends one chunk of data to the open upload `id` and answers for it.
  void tulisIsi(std::int64_t id, std::span<const std::uint8_t> data);
  void biner(const PerintahFileTuan& p);
  void akhir(const PerintahFileTuan& p);
  void batal(std::int64_t id);
  void tempel(const PerintahFileTuan& p);
  void ambil(const PerintahFileTuan& p);
  void ack(std::int64_t id);
  void buang(std::int64_t id);  // closes and deletes an open upload
  // Fetch sender task body.
  void kirimFileTuan(std::int64_t id, std::filesystem::path path, std::shared_ptr<AntrianAck> q);

  const std::shared_ptr<Penulis> ke_;
  const std::uint64_t idSesi_;
  const PengaturanBerkas atur_;
  const std::shared_ptr<const BagiPapan> bagi_;

  std::map<std::int64_t, Masuk> masuk_;                   // serialised by the caller
  std::map<std::int64_t, std::filesystem::path> tempel_;  // serialised by the caller
  std::vector<Pengirim> pengirim_;                        // serialised by the caller
  std::mutex mu_;                                         // guards ack_ and berhenti_
  std::map<std::int64_t, std::shared_ptr<AntrianAck>> ack_;
  bool berhenti_ = false;  // hentikanAmbil() was called
};

}  // namespace kavra
