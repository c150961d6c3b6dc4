// Reading the trace's options; what they do not cover is the windows'.
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "trace/probe/probe_protocol.h"

namespace app {

namespace {

constexpr OptionHelp kOptions[] = {
    {"trace", "host", "Traces the route to host and prints its report."},
    {"format", "format", "The report as text (the default), csv or json."},
    {"names", "", "Adds the routers' names, as View > Hop Names does."},
    {"max-ttl", "ttl", "Probes up to TTL ttl (1 to 255; 255 if not given, 30 with --rounds)."},
    {"probe", "method",
     "Probes with icmp echo requests (the default), udp datagrams or tcp SYNs, for paths that "
     "drop ICMP."},
    {"port", "port",
     "The udp or tcp probes' destination port, 1 to 65535 (33434 for udp, 80 for tcp if not "
     "given); only with --probe udp or tcp."},
    {"rounds", "count",
     "Sends count rounds of probes (1 to 1000000), one per TTL, as the route monitor does, and "
     "prints each hop's loss and round trips."},
    {"interval", "seconds",
     "Waits seconds between rounds (0.1 to 3600; 1 if not given); only with --rounds."},
};
constexpr const char* kForTheWindows[] = {"-h", "--help", "--help-all", "-v", "--version"};

// The option an argument names ("--name" or "--name=value"), without its dashes; empty for an
// argument that is not one of the trace's.
std::string traceOptionOf(const std::string& arg) {
    if (!arg.starts_with("--")) return {};
    const std::string name = arg.substr(2, arg.find('=') - 2);
    for (const OptionHelp& o : kOptions)
        if (name == o.name) return name;
    return {};
}

bool takesValue(const std::string& name) {
    for (const OptionHelp& o : kOptions)
        if (name == o.name) return *o.value;
    return false;
}

// A whole number from low to high, written as such.
std::optional<int> numberOf(const std::string& text, int low, int high) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// Seconds in decimals from 0.1 to 3600, as 0.1, 2 or 1.25; in whole milliseconds.
std::optional<std::chrono::milliseconds> intervalOf(const std::string& text) {
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.1) ||
        seconds > 3600)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

CommandLine usage(std::string problem) {
    return {CommandLine::Mode::UsageError, {}, std::move(problem)};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (std::find(std::begin(kForTheWindows), std::end(kForTheWindows), arg) !=
            std::end(kForTheWindows))
            return {};
    if (std::none_of(args.begin(), args.end(),
                     [](const std::string& arg) { return !traceOptionOf(arg).empty(); }))
        return {};

    CommandLine line{CommandLine::Mode::Trace, {}, {}};
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string name = traceOptionOf(arg);
        if (name.empty())
            return usage(arg.starts_with("-") ? "unknown option " + arg
                                              : "unexpected argument " + arg);
        if (!given.insert(name).second) return usage("--" + name + " is given twice");
        const std::size_t equals = arg.find('=');
        std::string value;
        if (takesValue(name)) {
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size() && !args[i + 1].starts_with("--"))
                value = args[++i];
            else
                return usage("--" + name + " needs a value");
        } else if (equals != std::string::npos) {
            return usage("--" + name + " takes no value");
        }
        if (name == "trace") {
            if (value.empty()) return usage("--trace needs a host");
            line.trace.host = value;
        } else if (name == "format") {
            const auto format = trace::reportFormatNamed(value);
            if (!format) return usage("--format is text, csv or json, not " + value);
            line.trace.format = *format;
        } else if (name == "names") {
            line.trace.names = true;
        } else if (name == "max-ttl") {
            const auto ttl = numberOf(value, 1, 255);
            if (!ttl) return usage("--max-ttl is a number from 1 to 255, not " + value);
            line.trace.maxTtl = *ttl;
        } else if (name == "probe") {
            const auto method = probe::parseMethod(value);
            if (!method) return usage("--probe is icmp, udp or tcp, not " + value);
            line.trace.probing.method = *method;
        } else if (name == "port") {
            const auto port = numberOf(value, 1, 65535);
            if (!port) return usage("--port is a number from 1 to 65535, not " + value);
            line.trace.probing.port = static_cast<std::uint16_t>(*port);
        } else if (name == "rounds") {
            const auto rounds = numberOf(value, 1, 1000000);
            if (!rounds) return usage("--rounds is a number from 1 to 1000000, not " + value);
            line.trace.rounds = *rounds;
        } else if (name == "interval") {
            const auto interval = intervalOf(value);
            if (!interval) return usage("--interval is seconds from 0.1 to 3600, not " + value);
            line.trace.interval = *interval;
        }
    }
    if (line.trace.host.empty()) return usage("these options go with --trace HOST");
    trace::Probing& probing = line.trace.probing;
    if (probing.method == probe::ProbeMethod::Icmp && probing.port)
        return usage("--port goes with --probe udp or tcp");
    if (!probing.port) probing.port = probe::defaultPort(probing.method);
    if (given.count("interval") && !given.count("rounds"))
        return usage("--interval goes with --rounds N");
    return line;
}

std::span<const OptionHelp> traceOptions() { return kOptions; }

}  // namespace app
