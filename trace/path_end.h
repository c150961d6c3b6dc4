// Which answers end the path at the node that sent them, alike in a trace and in the monitor's
// rounds.
#pragma once

#include <optional>

#include "trace/echo_service.h"
#include "trace/trace_report.h"

namespace trace {

// How an ICMP error ends the path there: every error but a time exceeded does. Nothing for the
// answers that do not end it, or that reach the destination (reachesDestination).
inline std::optional<EndKind> errorEnd(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Unreachable:
        case AnswerKind::PortUnreachable:
            return EndKind::Unreachable;
        case AnswerKind::PacketTooBig:
            return EndKind::PacketTooBig;
        case AnswerKind::ParameterProblem:
            return EndKind::ParameterProblem;
        case AnswerKind::EchoReply:
        case AnswerKind::TimeExceeded:
        // The answers that only UDP and TCP probes draw.
        case AnswerKind::SynAck:
        case AnswerKind::Reset:
        case AnswerKind::UdpReply:
            break;
    }
    return std::nullopt;
}

}  // namespace trace
