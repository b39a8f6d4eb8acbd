#pragma once
// The program's version string: start line, relay greeting, upgrade request, main window.
namespace kavra {
inline constexpr const char* kVersi = "Vevize Kavra 1.1 (2026-11-19a)";
}  // namespace kavra
