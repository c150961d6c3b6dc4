// Reads the resolver configuration file and the host name for the network parameters.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "dns/network_params.h"
#include "dns/resolv_conf.h"

namespace dns {

std::optional<NetworkParamsInfo> ResolvConfParams::query() {
    // A missing file reads as an empty one, as the C library treats it.
    std::string text;
    if (std::ifstream file(path_); file) {
        std::ostringstream all;
        all << file.rdbuf();
        text = all.str();
    }
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';

    const ResolvConf conf = parseResolvConf(text, host);
    return NetworkParamsInfo{conf.domain, conf.ipv4Servers};
}

}  // namespace dns
