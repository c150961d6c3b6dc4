// The client side of the probe protocol: "ready"/"error" at start, "probe" requests, replies.
#include "trace/probe_echo_service.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "core/host_resolver.h"

namespace trace {

namespace {

template <typename T>
std::optional<T> number(const std::string& word) {
    T value{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

AnswerKind kindOf(unsigned type) {
    switch (type) {
        case 0:
            return AnswerKind::EchoReply;
        case 3:
            return AnswerKind::Unreachable;
        case 11:
            return AnswerKind::TimeExceeded;
        default:
            return AnswerKind::Other;
    }
}

// "reply <address> <rtt microseconds> <icmp type> <icmp code>"
std::optional<EchoReply> parseReply(const std::vector<std::string>& words) {
    if (words.size() != 5 || words[0] != "reply") return std::nullopt;
    const auto address = core::parseDotted(words[1]);
    const auto micros = number<std::uint64_t>(words[2]);
    const auto type = number<unsigned>(words[3]);
    const auto code = number<unsigned>(words[4]);
    if (!address || !micros || !type || *type > 255 || !code || *code > 255) return std::nullopt;
    constexpr std::uint64_t maxMs = std::numeric_limits<std::int32_t>::max();
    EchoReply reply;
    reply.address = *address;
    reply.roundTripTime = static_cast<std::int32_t>(std::min(*micros / 1000, maxMs));
    reply.kind = kindOf(*type);
    return reply;
}

}  // namespace

ProbeEchoService::ProbeEchoService(std::vector<std::string> argv, core::FdWaiter& waiter,
                                   ProbeTimings timings)
    : argv_(std::move(argv)), waiter_(waiter), timings_(timings) {}

ProbeEchoService::~ProbeEchoService() { close(); }

bool ProbeEchoService::open(std::string& why) {
    close();
    why.clear();
    auto helper = std::make_unique<core::HelperProcess>();
    std::string failure;
    if (!helper->start(argv_, failure)) {
        why = "The ICMP helper could not be started (" + failure + ").";
        return false;
    }
    helper_ = std::move(helper);
    channel_ = std::make_unique<core::LineChannel>(*helper_, waiter_);

    std::string line;
    switch (readLine(line, timings_.startWait)) {
        case core::LineStatus::Line: {
            const auto words = core::splitWords(line);
            if (words.size() == 2 && words[0] == "ready" &&
                (words[1] == "ping" || words[1] == "raw")) {
                socketKind_ = words[1];
                return true;
            }
            if (!words.empty() && words[0] == "error") {
                why = line.substr(line.find("error") + 5);
                why.erase(0, why.find_first_not_of(" \t"));
            }
            if (why.empty())
                why = "The ICMP helper " + helperName() + " gave an unexpected answer.";
            endHelper(true);
            return false;
        }
        case core::LineStatus::TimedOut:
            why = "The ICMP helper " + helperName() + " did not report ready.";
            break;
        case core::LineStatus::Cancelled:
            why = "The ICMP helper was stopped before it was ready.";
            break;
        case core::LineStatus::Closed:
        case core::LineStatus::TooLong:
            why = "The ICMP helper " + helperName() + " ended without reporting ready.";
            break;
    }
    endHelper(false);
    return false;
}

EchoResult ProbeEchoService::sendEcho(std::uint32_t destination, std::uint8_t ttl,
                                      const std::string& data, std::chrono::milliseconds timeout) {
    EchoResult result;
    result.lost = true;  // until the helper has answered
    if (!helper_) return result;
    // The helper fills the data itself: the route trace only ever sends the letter "a".
    const std::string request = "probe " + std::to_string(ttl) + " " +
                                core::dottedText(destination) + " " + std::to_string(data.size()) +
                                " " + std::to_string(timeout.count());
    if (!helper_->writeLine(request)) {
        endHelper(false);
        return result;
    }
    std::string line;
    switch (readLine(line, timeout + timings_.replyMargin)) {
        case core::LineStatus::Line:
            // "none", "unsent <why>", "error <text>" for a request it could not read, or the
            // answer.
            result.lost = false;
            if (line.rfind("unsent ", 0) == 0) {
                result.unsent = line.substr(7);
            } else if (const auto reply = parseReply(core::splitWords(line))) {
                result.replies = 1;
                result.reply = *reply;
            }
            return result;
        case core::LineStatus::Cancelled:
            result.lost = false;
            result.cancelled = true;
            break;
        case core::LineStatus::TimedOut:
        case core::LineStatus::Closed:
        case core::LineStatus::TooLong:
            break;
    }
    // Its answer to this request may still come and would be taken for the next one's.
    endHelper(false);
    return result;
}

void ProbeEchoService::close() { endHelper(true); }

void ProbeEchoService::cancel() {
    // Outside our wait there is nothing to abandon, and the waiter may be in someone else's.
    if (waiting_) waiter_.cancel();
}

core::LineStatus ProbeEchoService::readLine(std::string& line, core::Clock::duration wait) {
    waiting_ = true;
    const core::LineStatus status = channel_->readLine(line, core::Clock::now() + wait);
    waiting_ = false;
    return status;
}

void ProbeEchoService::endHelper(bool idle) {
    channel_.reset();
    if (helper_) helper_->end(idle ? timings_.endGrace : std::chrono::milliseconds(0));
    helper_.reset();
    socketKind_.clear();
}

std::string ProbeEchoService::helperName() const {
    std::string name;
    for (const auto& word : argv_) name += (name.empty() ? "" : " ") + word;
    return name;
}

}  // namespace trace
