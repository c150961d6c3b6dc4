// Query IDs from the kernel's random source.
#include <sys/random.h>

#include <cerrno>
#include <random>

#include "dns/query_ids.h"

namespace dns {

std::uint16_t RandomQueryIds::nextId() {
    std::uint16_t id = 0;
    ssize_t n;
    do {
        n = ::getrandom(&id, sizeof id, 0);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof id)) return id;
    // Kernels without getrandom still have the C++ library's device source.
    std::random_device device;
    return static_cast<std::uint16_t>(device());
}

}  // namespace dns
