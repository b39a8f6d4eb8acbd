#pragma once
// Cleaning a typed partner code.
#include <string>
#include <string_view>

namespace kavra {

// Keeps only the ASCII digits '0' to '9' of `teks`, in order; everything else is dropped.
std::string rapiKode(std::string_view teks);

}  // namespace kavra
