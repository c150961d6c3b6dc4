// Resolver configuration files (resolv.conf(5)) read by the C library's rules: servers and local
// domain. Apart from the file access so that tests hand it text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dns {

struct ResolvConf {
    // The addresses of the nameserver lines that hold one, in file order, of either family:
    // dotted IPv4, IPv6 in RFC 5952 form with its "%scope" when it has one.
    std::vector<std::string> servers;
    // The first entry of the last "domain" or "search" line; empty for the root, ".", which a
    // file writes to say that there is no local domain. Nothing when no line sets one.
    std::optional<std::string> domain;
};

// The C library uses at most this many nameserver lines, of either address family.
inline constexpr std::size_t kMaxNameservers = 3;

// Every server and the domain the file's text names.
ResolvConf parseResolvConf(std::string_view text);

// What the C library makes of the file: its first three servers, or this machine's 127.0.0.1
// when it names none; and when no line sets a domain, the host name's part after its first dot.
// The domain is then always set.
ResolvConf cLibraryView(ResolvConf conf, std::string_view hostName);

}  // namespace dns
