// Program start: a route trace printed on the command line, or the windows. The windows are a
// program of their own, so that a trace loads no Qt: loading Qt's widgets alone takes four
// times as long as a whole trace through a LAN.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_files_linux.h"
#include "app/trace_command.h"

int main(int argc, char* argv[]) {
    const app::CommandLine line = app::parseCommandLine({argv + 1, argv + argc});
    switch (line.mode) {
        case app::CommandLine::Mode::Trace:
            return app::runTraceCommand(line.trace);
        case app::CommandLine::Mode::UsageError:
            std::fprintf(stderr, "ostrelle: %s\nTry 'ostrelle --help' for the options.\n",
                         line.problem.c_str());
            return 2;
        case app::CommandLine::Mode::Windows:
            break;
    }
    // Under the name it was started with, which its messages and --help show.
    const std::string windows = app::programFile("ostrelle-window");
    ::execv(windows.c_str(), argv);
    std::fprintf(stderr, "ostrelle: %s: %s\n", windows.c_str(), std::strerror(errno));
    return 1;
}
