// The resolver configuration file's text read by the C library's rules: servers and local
// domain. Apart from the file access so that tests hand it text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dns {

struct ResolvConf {
    std::vector<std::string> ipv4Servers;  // dotted texts, in file order
    std::string domain;
};

// The C library uses at most this many nameserver lines, of either address family.
inline constexpr int kMaxNameservers = 3;

// Parses the file's text. The domain is the last "domain" or "search" line's (the first
// entry of "search"), else the host name's part after its first dot. A file that names no
// server at all means the server on this machine, 127.0.0.1, as the C library assumes.
ResolvConf parseResolvConf(std::string_view text, std::string_view hostName);

}  // namespace dns
