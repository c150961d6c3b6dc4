// Line rules of the resolver configuration file as the C library applies them.
#include "dns/resolv_conf.h"

#include "core/ip_address.h"
#include "core/text.h"
#include "dns/config_text.h"

namespace dns {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The keyword must open the line and be followed by a blank.
bool opensWith(std::string_view line, std::string_view keyword) {
    return line.size() > keyword.size() && line.substr(0, keyword.size()) == keyword &&
           isBlank(line[keyword.size()]);
}

}  // namespace

ResolvConf parseResolvConf(std::string_view text) {
    ResolvConf conf;
    for (const std::string_view line : linesOf(text)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const bool domainLine = opensWith(line, "domain") || opensWith(line, "search");
        if (!domainLine && !opensWith(line, "nameserver")) continue;
        const auto words = core::splitWords(line);
        if (words.size() < 2) continue;  // an empty line of either kind changes nothing
        if (domainLine) {
            // "." is the root: the search list then holds no domain of this machine.
            conf.domain = words[1] == "." ? "" : words[1];
        } else if (const auto address = core::parseIpAddress(words[1])) {
            conf.servers.push_back(core::ipText(*address));
        }
    }
    return conf;
}

ResolvConf cLibraryView(ResolvConf conf, std::string_view hostName) {
    if (conf.servers.size() > kMaxNameservers) conf.servers.resize(kMaxNameservers);
    if (conf.servers.empty()) conf.servers.push_back("127.0.0.1");
    if (!conf.domain) {
        const auto dot = hostName.find('.');
        conf.domain = dot == std::string_view::npos ? "" : std::string(hostName.substr(dot + 1));
    }
    return conf;
}

}  // namespace dns
