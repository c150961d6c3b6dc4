// Reads the resolver configuration file and the host name for the network parameters.
#include <unistd.h>

#include <climits>

#include "core/small_file.h"
#include "dns/network_params.h"
#include "dns/resolv_conf.h"

namespace dns {

std::optional<NetworkParamsInfo> ResolvConfParams::query() {
    // A file that reads as absent counts as an empty one, as the C library treats it.
    const std::string text = core::readSmallFile(path_);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';

    const ResolvConf conf = parseResolvConf(text, host);
    return NetworkParamsInfo{conf.domain, conf.ipv4Servers};
}

}  // namespace dns
