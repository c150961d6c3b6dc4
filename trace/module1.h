// Module1: the socket routines around a route trace.
#pragma once

#include <cstdint>
#include <string>

namespace core {
class HostResolver;
class MessageSink;
class SocketLibrary;
}  // namespace core

namespace trace::Module1 {

// True when the socket library has started.
bool StartSockets(core::SocketLibrary& sockets);
// Releases the socket library; a failed release is shown as a warning and otherwise ignored.
void StopSockets(core::SocketLibrary& sockets, core::MessageSink& messages);
// Dotted text of the host's first IPv4 address, or empty text when the lookup fails.
std::string ResolveHostText(core::HostResolver& resolver, const std::string& hostText);
// Dotted text of an address in network byte order.
std::string AddressToText(std::uint32_t address);
// A copy of a NUL-terminated text; empty for a null pointer.
std::string AnsiPointerToText(const char* text);

}  // namespace trace::Module1
