// ostrelle-probe: opens an ICMP socket, gives up its privileges and answers probe requests.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "trace/probe/icmp_socket.h"
#include "trace/probe/privileges.h"
#include "trace/probe/probe_protocol.h"

namespace {

// Longer than any valid request; anything beyond is refused, not buffered.
constexpr int kMaxLine = 256;

// The client waits on each line, so none may sit in a buffer.
void writeLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto choice = probe::parseArguments(args);
    if (!choice) {
        writeLine(probe::errorLine(probe::kUsage));
        return 1;
    }
    probe::IcmpSocket socket;
    std::string why;
    if (!socket.open(*choice, why) || !probe::dropPrivileges(why)) {
        writeLine(probe::errorLine(why));
        return 1;
    }
    writeLine(probe::readyLine(socket.isPingSocket()));

    char line[kMaxLine];
    while (std::fgets(line, sizeof line, stdin)) {
        const std::size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c;
            while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            }
            writeLine(probe::errorLine("request too long"));
            continue;
        }
        const auto parsed = probe::parseRequest(std::string_view(line, length));
        if (!parsed.request) {
            writeLine(probe::errorLine(parsed.error));
            continue;
        }
        const auto outcome = socket.probe(*parsed.request);
        writeLine(outcome.sendError ? probe::unsentLine(std::strerror(outcome.sendError))
                                    : probe::replyLine(outcome.answer, outcome.roundTrip));
    }
    return 0;
}
