// Reads the resolver configuration file and the host name for the network parameters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "dns/network_params.h"
#include "dns/resolv_conf.h"

namespace dns {
namespace {

// Far more than any real file; the C library itself stops reading much earlier.
constexpr std::size_t kMaxResolvConf = 64 * 1024;

// The file's first 64 KiB, when it is a regular file. Anything else (a device, a FIFO, a
// directory, a missing file) reads as absent, so a wrong path can neither hang the lookup nor
// fill the memory; O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
std::string readResolvConf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.resize(kMaxResolvConf);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<NetworkParamsInfo> ResolvConfParams::query() {
    // A file that reads as absent counts as an empty one, as the C library treats it.
    const std::string text = readResolvConf(path_);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';

    const ResolvConf conf = parseResolvConf(text, host);
    return NetworkParamsInfo{conf.domain, conf.ipv4Servers};
}

}  // namespace dns
