// kavra-kodek: encodes pictures into frame messages and paints frame messages into pictures, for
// tuning and debugging the frame codec.
#include <iostream>
#include <string>
#include <vector>

#include "perintah.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arg(argv + (argc > 2 ? 2 : argc), argv + argc);
  const std::string perintah = argc > 1 ? argv[1] : "";
  if (perintah == "kodekan") return kavra::perintahKodekan(arg, std::cout, std::cerr);
  if (perintah == "gambar") return kavra::perintahGambar(arg, std::cout, std::cerr);
  std::cerr << "pakai:\n"
               "  kavra-kodek kodekan [--tingkat N] [--sebelum SEBELUM.png] [--kursor X,Y] "
               "GAMBAR.png KELUAR\n"
               "      menulis KELUAR.0.bin (dan KELUAR.1.bin) dan ringkasan JSON\n"
               "  kavra-kodek gambar PESAN.bin... KELUAR.png\n"
               "      menerapkan pesan berurutan pada kanvas dan menulisnya sebagai PNG\n";
  return 2;
}
