#pragma once
// The data folder that holds id.txt and the process log.
#include <string>

namespace kavra {

// The data folder, chosen from the environment at the moment of the call:
// REMOTE_KAVRA_DATA itself; else LOCALAPPDATA or APPDATA joined with "DizoreRazaz"; else HOME
// joined with ".remote-kavra"; else TMPDIR (or /tmp) joined with ".remote-kavra". The folder and
// its parents are created with mode 0700; a failure there is ignored and the path returned.
std::string folderData();

}  // namespace kavra
