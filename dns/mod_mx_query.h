// The lookup state of modMXQuery: the resolver configuration and the last query's mail servers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dns {

// One mail exchanger of the queried domain.
struct MxRecord {
    std::string Server;
    // Wire values of 32768 and more are held negative; ranking and listing use the signed value.
    std::int16_t Preference = 0;

    bool operator==(const MxRecord&) const = default;
};

// The eight module variables, one object for the whole run so the window can be closed and
// reopened without losing them.
struct modMXQuery {
    std::vector<std::string> DnsServers;
    std::int32_t DnsServerCount = 0;  // 0: no configuration loaded yet
    std::string LocalDomain;
    std::string RootDomain;
    std::string QueryDomain;
    std::string BestMxServer;
    std::vector<MxRecord> MxRecords;
    std::int32_t MxRecordCount = 0;
};

// The empty result every query starts from: no records, one empty element, no best server.
inline void resetMxResult(modMXQuery& state) {
    state.MxRecordCount = 0;
    state.BestMxServer.clear();
    state.MxRecords.assign(1, MxRecord{});
}

}  // namespace dns
