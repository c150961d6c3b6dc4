// Line rules of the resolver configuration file as the C library applies them.
#include "dns/resolv_conf.h"

#include "core/dotted_address.h"
#include "core/text.h"

namespace dns {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The keyword must open the line and be followed by a blank.
bool opensWith(std::string_view line, std::string_view keyword) {
    return line.size() > keyword.size() && line.substr(0, keyword.size()) == keyword &&
           isBlank(line[keyword.size()]);
}

}  // namespace

ResolvConf parseResolvConf(std::string_view text, std::string_view hostName) {
    ResolvConf conf;
    int nameservers = 0;
    bool domainSet = false;

    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;

        if (opensWith(line, "domain") || opensWith(line, "search")) {
            const auto words = core::splitWords(line);
            if (words.size() < 2) continue;  // an empty line of either kind changes nothing
            conf.domain = std::string(words[1]);
            domainSet = true;
        } else if (opensWith(line, "nameserver") && nameservers < kMaxNameservers) {
            const auto words = core::splitWords(line);
            if (words.size() < 2) continue;
            const std::string address(words[1]);
            if (const auto v4 = core::parseDotted(address)) {
                conf.ipv4Servers.push_back(core::dottedText(*v4));
                ++nameservers;
            } else if (address.find(':') != std::string::npos) {
                ++nameservers;  // an IPv6 server takes a place, but the list holds IPv4 only
            }
        }
    }

    if (nameservers == 0) conf.ipv4Servers.push_back("127.0.0.1");
    if (!domainSet) {
        const auto dot = hostName.find('.');
        if (dot != std::string_view::npos) conf.domain = std::string(hostName.substr(dot + 1));
    }
    return conf;
}

}  // namespace dns
