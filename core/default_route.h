// Which interface holds the default route, as the kernel's route tables under /proc say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace core {

// The interface of the IPv4 default route in effect (up, not a reject route, lowest metric),
// else of the IPv6 one; nothing when the tables under proc hold no such route.
std::optional<std::string> defaultRouteInterface(const std::filesystem::path& proc = "/proc");

}  // namespace core
