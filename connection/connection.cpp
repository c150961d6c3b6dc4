// The bit tests and the summary's sentences, in the order they are appended.
#include "connection/connection.h"

namespace connection {

// Queries the source on each call, so two tests in a row may see different states unless the
// source is a snapshot.
bool Connection::flagSet(std::uint32_t bit) { return (source_.query().flags & bit) != 0; }

bool Connection::IsLanConnection() { return flagSet(kConnectionLan); }
bool Connection::IsModemConnection() { return flagSet(kConnectionModem); }
bool Connection::IsProxyConnection() { return flagSet(kConnectionProxy); }
bool Connection::IsRasInstalled() { return flagSet(kRasInstalled); }
bool Connection::IsOnline() { return source_.query().result != 0; }

std::string Connection::DescribeConnection() {
    // One query serves the whole text, so its sentences agree with each other.
    const ConnectedState state = source_.query();
    // Must come before the result test: after a partial read, a result of 0 does not prove there
    // is no connection.
    if (!state.whole) return "The network state could not be read just now.";
    if (state.result == 0) return "Not connected to the internet now.";
    const auto set = [&state](std::uint32_t bit) { return (state.flags & bit) != 0; };
    std::string text;
    if (set(kConnectionConfigured)) text += "You have a network connection configured.\r\n";
    if (set(kConnectionLan)) {
        text += "The local system connects to the Internet via a LAN";
        // The proxy is mentioned only within the LAN sentence: flags 0x06 add the proxy clause,
        // while 0x05 give the modem sentence alone.
        text += set(kConnectionProxy) ? ", and uses a proxy server. " : ".";
    }
    if (set(kConnectionModem)) text += "The local system uses a modem to connect to the Internet. ";
    if (set(kConnectionOffline)) text += "The connection is currently offline. ";
    if (set(kConnectionModemBusy))
        text += "The local system's modem is busy with a non-Internet connection. ";
    if (set(kRasInstalled)) text += "Remote Access Services are installed on this system.";
    return text;
}

}  // namespace connection
