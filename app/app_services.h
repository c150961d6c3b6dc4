// What the program's windows are given at start: the platform services they work through.
#pragma once

namespace connection {
class ConnectedStateSource;
}  // namespace connection
#include "accounts/account_services.h"

namespace core {
class HostResolver;
class NameLookups;
class SocketLibrary;
}  // namespace core
namespace dns {
class MxQueryContext;
}  // namespace dns
namespace trace {
class EchoSender;
class EchoService;
}  // namespace trace

struct AppServices {
    core::SocketLibrary& sockets;
    core::HostResolver& resolver;
    trace::EchoService& echo;
    dns::MxQueryContext& mxQuery;  // the DNS lookup's state, kept for the whole run
    connection::ConnectedStateSource& connectedState;
    accounts::AccountServices accounts;
    core::NameLookups& names;  // the hops' names, looked up off the user-interface thread
    // The route monitor's own: its rounds' probes, and its hops' names (giving up a lookup gives
    // up all of an instance's).
    trace::EchoSender& monitorEcho;
    core::NameLookups& monitorNames;
};
