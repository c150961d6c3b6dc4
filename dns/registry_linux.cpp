// Linux keeps no registry, so every value of the DNS configuration reads as absent.
#include "dns/registry.h"

namespace dns {

long AbsentRegistry::openKey(RegistryRoot, const std::string&, std::uint32_t, std::uint32_t, Key&) {
    return kErrorFileNotFound;
}

long AbsentRegistry::queryValue(Key, const std::string&, std::uint32_t&, std::uint8_t*,
                                std::uint32_t&) {
    return kErrorFileNotFound;
}

void AbsentRegistry::closeKey(Key) {}

}  // namespace dns
