// The viewer's file-transfer call points. Until file transfer is built, no notice is taken,
// file chunks are dropped and nothing is sent.
#include "penonton/penonton.h"

namespace kavra {

bool Penonton::teksFile(std::string_view, std::string_view) { return false; }

void Penonton::potongFile(const Bita&) {}

void Penonton::kirimFiles(const std::vector<std::string>&) {}

}  // namespace kavra
