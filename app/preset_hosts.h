// The hosts offered in the main window's host list; the second is selected at start.
#pragma once

#include <array>

namespace app {

inline constexpr std::array<const char*, 7> kPresetHosts = {
    "one.one.one.one", "example.com",       "www.debian.org", "dns.google",
    "www.kernel.org",  "www.wikipedia.org", "localhost",
};

}  // namespace app
