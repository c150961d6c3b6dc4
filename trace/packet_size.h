// The packet size typed into Text3, brought into 32..128.
#pragma once

#include <string>

namespace trace {

struct PacketSize {
    std::string text;  // what Text3 should show: as typed when it was numeric and in range
    int size;          // the number of data bytes per probe
};

// Numeric text is an optional sign, digits with an optional fraction, and blanks around; anything
// else, or a value below 32, becomes "32", a value above 128 "128". The size rounds the value
// to the nearest whole number, an exact half to the even one.
PacketSize normalisePacketSize(const std::string& typed);

}  // namespace trace
