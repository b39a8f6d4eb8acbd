#pragma once
// The fallback trust store of the relay link: two public root certificates as one PEM text,
// used only when the system's roots do not validate the relay.
#include <string_view>

namespace kavra {

// The PEM text (two certificate blocks, 2,728 bytes). Static storage; never freed.
std::string_view akarTlsBersama();

}  // namespace kavra
