// TraceRT: resets the fields, opens the echo service and probes TTL 1..255 until the target
// answers.
#include "trace/trace_driver.h"

#include "core/dotted_address.h"
#include "core/fd_waiter.h"
#include "core/ip_address.h"
#include "core/message_sink.h"
#include "trace/hop_report.h"
#include "trace/module1.h"
#include "trace/packet_size.h"
#include "trace/path_end.h"
#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

constexpr const char* kServiceLostMessage =
    "The ICMP helper stopped answering, so the trace has ended.";
const std::string kUnsentMessage = "Unable to send the echo request: ";
const std::string kUnsentProbeMessage = "Unable to send the probe: ";

}  // namespace

TraceDriver::TraceDriver(TraceFields& fields, TraceServices services, int maxTtl)
    : fields_(fields), services_(services), maxTtl_(maxTtl) {}

void TraceDriver::setProbing(const Probing& probing) {
    probing_ = probing;
    services_.echo.useProbing(probing);
}

TraceEnd TraceDriver::TraceRT() {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    stopRequested_ = false;
    tracing_ = probing_;
    report_ = {};
    report_.started = std::chrono::system_clock::now();
    const TraceEnd end = run();
    if (end == TraceEnd::Stopped) {
        // After the last line, or alone when the trace stopped before its header.
        if (report_.rounds > 0)
            fields_.appendText4(std::string("\r\n") + kStoppedText);
        else
            fields_.setText4(kStoppedText);
    }
    report_.end.kind = endKind(end);
    report_.ended = std::chrono::system_clock::now();
    return end;
}

EndKind TraceDriver::endKind(TraceEnd end) const {
    switch (end) {
        case TraceEnd::Completed:
            return EndKind::Reached;
        case TraceEnd::Unreachable:
            return EndKind::Unreachable;
        case TraceEnd::PacketTooBig:
            return EndKind::PacketTooBig;
        case TraceEnd::ParameterProblem:
            return EndKind::ParameterProblem;
        case TraceEnd::Stopped:
            return EndKind::Stopped;
        case TraceEnd::TtlExhausted:
            return EndKind::TtlLimit;
        case TraceEnd::SocketsFailed:
        case TraceEnd::Unresolved:
        case TraceEnd::HandleFailed:
            return EndKind::NotStarted;
        case TraceEnd::Unsendable:
            // A probe that could not leave at the first TTL: no probe ever did.
            return report_.probed() ? EndKind::Failed : EndKind::NotStarted;
        case TraceEnd::ServiceLost:
            return EndKind::Failed;
    }
    return EndKind::Failed;
}

void TraceDriver::stop() {
    if (!running_) return;
    stopRequested_ = true;
    if (resolving_)
        services_.lookupWaiter.cancel();
    else
        services_.echo.cancel();
}

TraceEnd TraceDriver::run() {
    fields_.setText1("");
    fields_.setText2("1");
    fields_.setText4("");
    fields_.clearList1();

    const std::string typedSize = fields_.text3();
    const PacketSize packet = normalisePacketSize(typedSize);
    if (packet.text != typedSize) fields_.setText3(packet.text);
    report_.probe.method = probe::methodWord(tracing_.method);
    // A SYN carries no data.
    report_.probe.size = tracing_.method == probe::ProbeMethod::Tcp ? 0 : packet.size;
    if (tracing_.method != probe::ProbeMethod::Icmp) report_.probe.port = tracing_.port;

    if (!Module1::StartSockets(services_.sockets)) {
        tell("Unable to initialize the Windows Sockets");
        return TraceEnd::SocketsFailed;
    }

    report_.target.input = fields_.hostText();
    resolving_ = true;
    const Module1::ResolvedText resolved =
        Module1::ResolveHostText(services_.resolver, report_.target.input, services_.lookupWaiter);
    resolving_ = false;
    if (resolved.cancelled || stopRequested_) {
        Module1::StopSockets(services_.sockets, services_.messages);
        return TraceEnd::Stopped;
    }
    const std::string& target = resolved.text;
    if (target.empty()) {
        tell("Unable to resolve the host name");
        Module1::StopSockets(services_.sockets, services_.messages);
        return TraceEnd::Unresolved;
    }
    const core::IpAddress destination =
        core::parseIpAddress(target).value_or(core::IpAddress::v4(core::kNoAddress));
    report_.target.address = destination;

    std::string why;
    if (!services_.echo.open(why)) {
        // Stop pressed while the helper was starting is no failure to report.
        if (!stopRequested_)
            tell("Unable to Open an Icmp File Handle" + (why.empty() ? "" : "\r\n\r\n" + why));
        Module1::StopSockets(services_.sockets, services_.messages);
        return stopRequested_ ? TraceEnd::Stopped : TraceEnd::HandleFailed;
    }

    TraceEnd end = TraceEnd::Stopped;
    if (!stopRequested_) {
        fields_.setText1(target);
        // Combo1 is read again for the header: the user may have typed meanwhile.
        report_.target.input = fields_.hostText();
        fields_.setText4(reportHeader(report_.target.input, report_.probe));
        report_.rounds = 1;
        report_.hops.reserve(static_cast<std::size_t>(maxTtl_));
        end = probeRoute(destination, packet.size);
    }
    services_.echo.close();
    Module1::StopSockets(services_.sockets, services_.messages);
    return end;
}

TraceEnd TraceDriver::probeRoute(const core::IpAddress& destination, int packetSize) {
    std::string lastReply;
    bool lastReplyEchoed = false;  // the last reply was the target's echo reply
    EchoResult reply;
    for (int ttl = 1; ttl <= maxTtl_; ++ttl) {
        for (int silent = 0;;) {
            fields_.addList1(std::to_string(ttl));
            const std::int16_t missed = SendProbe(destination, packetSize,
                                                  static_cast<std::uint8_t>(ttl), lastReply, reply);
            // Also when its answer came as Stop was pressed: it belongs to a trace that has ended.
            if (stopRequested_) return TraceEnd::Stopped;
            switch (reply.status) {
                case EchoStatus::Cancelled:
                    return TraceEnd::Stopped;
                case EchoStatus::Lost:
                    // Without the helper every later probe would look like a silent hop.
                    tell(kServiceLostMessage);
                    return TraceEnd::ServiceLost;
                case EchoStatus::Unsent:
                    // Likewise a probe that never left: no hop could ever answer it.
                    tell((tracing_.method == probe::ProbeMethod::Icmp ? kUnsentMessage
                                                                      : kUnsentProbeMessage) +
                         reply.unsent);
                    return TraceEnd::Unsendable;
                case EchoStatus::Silent:
                    if (++silent == kSilentAttempts) fields_.appendText4(timedOutLine(ttl));
                    break;
                case EchoStatus::Answered:
                    break;
            }

            if (!missed) lastReplyEchoed = reply.reply.kind == AnswerKind::EchoReply;

            fields_.yield();
            if (stopRequested_) return TraceEnd::Stopped;

            // Complete when the last reply text equals Text1, read afresh as the user may have
            // typed into it meanwhile, and that reply was the target's echo reply. An ICMP
            // error is a hop's answer whoever sent it, the target's own address included (a
            // router that owns it, or anyone on the path who forges it), and no reply at all
            // completes nothing, an emptied Text1 included.
            if (lastReplyEchoed && lastReply == fields_.text1()) {
                fields_.appendText4(kCompletionLine);
                return TraceEnd::Completed;
            }
            // A UDP or TCP probe is reached by what its destination answers, from whatever
            // address: one behind a NAT may answer from its own.
            if (!missed && reachesDestination(tracing_.method, reply.reply.kind)) {
                fields_.appendText4(kCompletionLine);
                return TraceEnd::Completed;
            }
            if (!missed) {
                if (const auto end = errorEnd(reply.reply.kind))
                    return endAtError(*end, reply.reply.mtu);
            }
            if (!missed || silent == kSilentAttempts) break;
        }
    }
    return TraceEnd::TtlExhausted;
}

TraceEnd TraceDriver::endAtError(EndKind kind, std::uint32_t mtu) {
    if (kind == EndKind::PacketTooBig) {
        fields_.appendText4(packetTooBigLine(mtu));
        report_.end.mtu = mtu;
        return TraceEnd::PacketTooBig;
    }
    if (kind == EndKind::ParameterProblem) {
        fields_.appendText4(parameterProblemLine(report_.probe));
        return TraceEnd::ParameterProblem;
    }
    fields_.appendText4(kUnreachableLine);
    return TraceEnd::Unreachable;
}

std::int16_t TraceDriver::SendProbe(const core::IpAddress& destination, int packetSize,
                                    std::uint8_t ttl, std::string& lastReply, EchoResult& reply) {
    const std::string data(static_cast<std::size_t>(packetSize), 'a');
    reply = services_.echo.sendEcho(destination, ttl, data, kProbeTimeout);
    if (stopRequested_) return 1;
    if (reply.status == EchoStatus::Answered || reply.status == EchoStatus::Silent)
        report_.probeSent(ttl);
    if (reply.replies() != 1) return 1;
    report_.probeAnswered(ttl, reply.reply.address, reply.reply.roundTrip);
    lastReply = Module1::AddressToText(reply.reply.address);
    ReportHop(ttl, reply.reply.roundTripTime(), lastReply, reply.reply.address);
    return 0;
}

void TraceDriver::ReportHop(std::uint8_t ttl, std::int32_t roundTripTime,
                            const std::string& address, const core::IpAddress& node) {
    fields_.appendHopLine(hopLine(ttl, roundTripTime, address), node);
}

void TraceDriver::tell(const std::string& text) {
    // A document's reason breaks its lines as a file does.
    report_.end.reason = text;
    for (std::size_t at; (at = report_.end.reason.find("\r\n")) != std::string::npos;)
        report_.end.reason.erase(at, 1);
    services_.messages.show(text, kTraceCaption, core::MessageIcon::None);
}

}  // namespace trace
