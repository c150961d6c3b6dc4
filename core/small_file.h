// Reading a small configuration file that a wrong path must not turn into a hang or a flood.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// Far more than any real configuration file of the system holds.
inline constexpr std::size_t kSmallFileLimit = 64 * 1024;

// The file's first limit bytes, when it is a regular file. Anything else (a device, a FIFO, a
// directory, a missing file) reads as empty, so that it can neither hang the reader nor fill
// the memory.
std::string readSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);

}  // namespace core
