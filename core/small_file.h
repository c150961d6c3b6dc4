// Reading a small configuration file that a wrong path must not turn into a hang or a flood.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// Far more than any real configuration file of the system holds.
inline constexpr std::size_t kSmallFileLimit = 64 * 1024;

// The whole file, when it is a regular file of at most limit bytes. Anything else (a device, a
// FIFO, a directory, a missing file) reads as empty, so that it can neither hang the reader nor
// fill the memory; so does a longer file, since a cut one could say the opposite of the whole
// (a later line overrides an earlier one, a number loses its last digits).
std::string readSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);

}  // namespace core
