#pragma once
// Text forms of metadata values (classic locale, never throwing).

#include <string>

namespace omb {

// "true" or "false".
inline std::string boolToString(bool value) { return value ? "true" : "false"; }
// True for exactly "yes", "true" or "1"; false for every other text.
inline bool boolFromText(const std::string& text) { return text == "yes" || text == "true" || text == "1"; }

} // namespace omb
