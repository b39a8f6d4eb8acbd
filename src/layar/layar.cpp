#include "layar/layar.h"

namespace kavra {

Galat layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci,
                  const std::string& opsi) {
  (void)link;
  (void)kunci;
  (void)opsi;
  return Galat{"selesai"};
}

}  // namespace kavra
