// The listing of the lookup state, line by line.
#include "dns/mx_listing.h"

namespace dns {

// Formats the lookup state as text without changing it; the stored counts, not the lists' own
// sizes, bound both loops, so neither count may exceed the entries its list holds.
std::vector<std::string> mxListing(const modMXQuery& s) {
    using std::to_string;
    std::vector<std::string> lines{"Local Info:",
                                   "\tDNS Servers\t- " + to_string(s.DnsServerCount)};
    // Numbers shown start at 1 and indexes at 0: with two servers, k = 2 prints DnsServers[1].
    for (std::int32_t k = 1; k <= s.DnsServerCount; ++k)
        lines.push_back("\tDNS Server " + to_string(k) + "\t- " + s.DnsServers[k - 1]);
    lines.push_back("\tLocal Domain\t- " + s.LocalDomain);
    lines.push_back("\tRoot  Domain\t- " + s.RootDomain);
    lines.push_back(" ");
    lines.push_back("MX records for: " + s.QueryDomain);
    lines.push_back("\tMX records\t- " + to_string(s.MxRecordCount));
    // With a count of 0 the listing ends at the count line, leaving out the best server.
    if (s.MxRecordCount != 0) {
        lines.push_back("\tBest server\t- " + s.BestMxServer);
        for (std::int32_t k = 1; k <= s.MxRecordCount; ++k) {
            const MxRecord& r = s.MxRecords[k - 1];
            lines.push_back("\tMail Server " + to_string(k) + "\t- " + r.Server + "\t Pref - " +
                            to_string(r.Preference));
        }
    }
    return lines;
}

}  // namespace dns
