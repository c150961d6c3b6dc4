// Module1's routines over the core socket, resolver and message interfaces.
#include "trace/module1.h"

#include "core/host_resolver.h"
#include "core/message_sink.h"
#include "core/socket_library.h"

namespace trace::Module1 {

bool StartSockets(core::SocketLibrary& sockets) { return sockets.start(); }

void StopSockets(core::SocketLibrary& sockets, core::MessageSink& messages) {
    // No title of its own: the box carries the program's.
    if (!sockets.release())
        messages.show("Windows Sockets error occurred during Cleanup.", "",
                      core::MessageIcon::Warning);
}

ResolvedText ResolveHostText(core::HostResolver& resolver, const std::string& hostText,
                             core::FdWaiter& waiter) {
    const core::ResolvedHost found = resolver.firstAddress(hostText, waiter);
    return {found.address ? AddressToText(*found.address) : std::string(), found.cancelled};
}

std::string AddressToText(const core::IpAddress& address) {
    const std::string text = core::ipText(address);
    return AnsiPointerToText(text.c_str());
}

std::string AnsiPointerToText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace trace::Module1
