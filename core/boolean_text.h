// The runtime's boolean as text.
#pragma once

namespace core {

inline const char* booleanText(bool value) { return value ? "True" : "False"; }

}  // namespace core
