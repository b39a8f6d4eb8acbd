#pragma once
// The two commands of kavra-kodek. Each takes the arguments after its name, writes its normal
// output to `keluar` and its errors to `galat`, and returns the process exit code.
#include <ostream>
#include <string>
#include <vector>

namespace kavra {

// kodekan [--tingkat N] [--sebelum PREV.png] [--kursor X,Y] PICTURE.png OUT
int perintahKodekan(const std::vector<std::string>& arg, std::ostream& keluar, std::ostream& galat);

// gambar MESSAGE.bin... OUT.png
int perintahGambar(const std::vector<std::string>& arg, std::ostream& keluar, std::ostream& galat);

}  // namespace kavra
