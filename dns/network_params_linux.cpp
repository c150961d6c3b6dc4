// Reads the resolver configuration file and the host name for the network parameters.
#include "core/small_file.h"
#include "dns/config_text.h"
#include "dns/network_params.h"
#include "dns/resolv_conf.h"

namespace dns {

std::optional<NetworkParamsInfo> ResolvConfParams::query() {
    // A file that reads as absent counts as an empty one, as the C library treats it.
    const ResolvConf file = parseResolvConf(core::readSmallFile(resolvConf_));
    // The kernel's host name, what gethostname() gives, kept where the proc tree is.
    const std::string hostFile = core::readSmallFile(proc_ / "sys/kernel/hostname");
    const auto lines = linesOf(hostFile);
    const ResolvConf conf = cLibraryView(file, lines.empty() ? "" : trimBlanks(lines[0]));
    return NetworkParamsInfo{*conf.domain, conf.servers};
}

}  // namespace dns
