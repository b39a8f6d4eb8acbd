#pragma once
// The screen service's notices to the viewer: "teks" messages, the display list and the texts
// of capture failures.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kodek/monitor_remote.h"
#include "protokol/penulis.h"

namespace kavra {

// Writes `isi` (a JSON object; keys come out in ascending order) as the text of a "teks"
// message. Encoding and write errors are ignored. Any task.
void kirimTeksTuan(Penulis& w, const nlohmann::json& isi);

// Writes a message of kind `jenis` whose text is `teks`; write errors are ignored.
void kirimPesanTuan(Penulis& w, const std::string& jenis, const std::string& teks);

// The displays of kv_daftar_monitor (at most 16), each with its index, size and main flag.
std::vector<MonitorRemote> daftarMonitorTuan();

// The "layar_daftar" notice: the display list and the chosen index `pilih`.
nlohmann::json teksDaftarLayar(const std::vector<MonitorRemote>& daftar, std::int32_t pilih);

// The text of a failed capture start with result `kode` (not 0), from the platform's table.
std::string teksGagalTangkap(int kode);

}  // namespace kavra
