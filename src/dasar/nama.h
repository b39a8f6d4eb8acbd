#pragma once
// Names that every relay greeting carries: computer, user and operating system.
#include <map>
#include <string>

namespace kavra {

// The host name from the operating system; COMPUTERNAME when that is empty.
std::string namaKomputer();
// USERNAME when non-empty, else USER.
std::string namaPengguna();
// "Linux" followed by the VERSION_ID of /etc/os-release when there is one.
std::string namaOS();
// The same rule for any os-release file (for tests).
std::string namaOSDari(const std::string& jalurOsRelease);
// A fresh map with "komputer", "pengguna" and "os"; callers add keys of their own.
std::map<std::string, std::string> infoKomputer();

}  // namespace kavra
