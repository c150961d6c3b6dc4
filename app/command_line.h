// The program's command line: a route trace printed as one document, or the windows.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trace/echo_service.h"
#include "trace/report_format.h"

namespace app {

struct TraceCommand {
    std::string host;
    trace::ReportFormat format = trace::ReportFormat::Text;
    bool names = false;
    std::optional<int> maxTtl;                 // else 255 for a trace, 30 for rounds
    trace::Probing probing;                    // ICMP unless --probe says otherwise
    int rounds = 0;                            // rounds of the route monitor; 0: a single trace
    std::chrono::milliseconds interval{1000};  // between rounds
};

struct CommandLine {
    enum class Mode { Windows, Trace, UsageError };
    Mode mode = Mode::Windows;
    TraceCommand trace;
    std::string problem;  // what is wrong, for a usage error
};

// args without the program's name. --trace, or any option that goes with it, asks for a trace;
// --help and --version go to the windows' parser, which knows Qt's own options as well, as does
// everything else when no trace is asked for.
CommandLine parseCommandLine(const std::vector<std::string>& args);

struct OptionHelp {
    const char* name;
    const char* value;  // empty for a switch
    const char* description;
};
// The trace's options, as --help lists them.
std::span<const OptionHelp> traceOptions();

}  // namespace app
