// The system resolver's rule for IP literals: which family, brackets, and zones.
#include "core/host_resolver.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <string>

namespace {

TEST(SystemHostResolver, LiteralsKeepTheirFamilyAndZonesNameTheirInterface) {
    const std::string lo = std::to_string(::if_nametoindex("lo"));
    const struct {
        std::string typed;
        const char* address;  // empty: none
    } cases[] = {
        {"10.0.0.1", "10.0.0.1"},
        {"::1", "::1"},
        {"2001:DB8:0:0::5", "2001:db8::5"},
        {"[2001:db8::5]", "2001:db8::5"},
        {"[fe80::1%lo]", "fe80::1%lo"},
        {"fe80::1%" + lo, "fe80::1%lo"},
        {"fe80::1%nosuch0", ""},
        // Beyond its link a zone means nothing, and answers from there come without one.
        {"2001:db8::5%" + lo, "2001:db8::5"},
        // Traced over IPv6 as typed, where the helper tells the user to trace 10.0.0.1 instead.
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"[::ffff:10.0.0.1]", "::ffff:10.0.0.1"},
        {"", ""},
        {std::string("::1\0.example", 12), ""},
    };
    core::SystemHostResolver resolver;
    for (const auto& c : cases) {
        const auto found = resolver.firstAddress(c.typed);
        EXPECT_EQ(found ? core::ipText(*found) : "", c.address) << c.typed;
    }
}

}  // namespace
