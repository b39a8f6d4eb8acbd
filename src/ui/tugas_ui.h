#pragma once
// Background tasks started by the window logic (connects, answers, disconnects, close
// fallbacks): a task group its controller owns, stopped and joined in the controller's
// destructor.
#include "dasar/kelompok_tugas.h"

namespace kavra {

using TugasUI = KelompokTugas;

}  // namespace kavra
