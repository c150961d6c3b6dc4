// The lines the DNS window lists for the lookup state.
#pragma once

#include <string>
#include <vector>

#include "dns/mod_mx_query.h"

namespace dns {

// "Local Info:", the servers and domains, a single space, then the mail servers found; TAB
// characters separate the columns.
std::vector<std::string> mxListing(const modMXQuery& state);

}  // namespace dns
