// The program's command line: a route trace printed as one document, or the windows.
#pragma once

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
    int maxTtl = 255;
    trace::Probing probing;  // ICMP unless --probe says otherwise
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
