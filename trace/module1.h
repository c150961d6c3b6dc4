// Module1: the socket routines around a route trace.
#pragma once

#include <string>

#include "core/ip_address.h"

namespace core {
class FdWaiter;
class HostResolver;
class MessageSink;
class SocketLibrary;
}  // namespace core

namespace trace::Module1 {

// True when the socket library has started.
bool StartSockets(core::SocketLibrary& sockets);
// Releases the socket library; a failed release is shown as a warning and otherwise ignored.
void StopSockets(core::SocketLibrary& sockets, core::MessageSink& messages);
struct ResolvedText {
    std::string text;
    bool cancelled = false;  // the wait ended first (Stop, Exit): text is empty
};
// The text of the host's address: dotted for its first IPv4 address, RFC 5952 for an IPv6 one
// (an IPv6 literal, or a name with IPv6 addresses only); empty text when the lookup fails. The
// lookup is awaited with waiter, the window live.
ResolvedText ResolveHostText(core::HostResolver& resolver, const std::string& hostText,
                             core::FdWaiter& waiter);
// Dotted text of an IPv4 address, RFC 5952 text (with its zone) of an IPv6 one.
std::string AddressToText(const core::IpAddress& address);
// A copy of a NUL-terminated text; empty for a null pointer.
std::string AnsiPointerToText(const char* text);

}  // namespace trace::Module1
