// The rtnetlink request and its answer, read with poll() until the deadline.
#include "core/rtnetlink_linux.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/poll_waiter.h"

namespace core::rtnetlink {

// Builds one rtnetlink request, sends it to the kernel over a socket opened for that call, and
// passes the answer's messages to a callback until the answer ends or the deadline passes. The
// caller fills the body first, its fixed struct and then the attributes, and the header goes in
// front with the total length. Failures are not reported: the caller knows only what its callback
// received.
void appendAttribute(Bytes& body, unsigned short type, const void* data, std::size_t size) {
    rtattr attribute{};
    attribute.rta_type = type;
    // The length counts the attribute's header and data but not the padding: 4 bytes of data give
    // 8.
    attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    append(body, attribute);
    const auto* bytes = static_cast<const unsigned char*>(data);
    body.insert(body.end(), bytes, bytes + size);
    // Zero padding up to a multiple of 4, so that the next attribute starts aligned; 5 bytes of
    // data get 3 more.
    body.resize(body.size() + RTA_ALIGN(size) - size);
}

Answer readAnswer(int fd, unsigned sequence, bool dumping, Clock::time_point deadline,
                  const std::function<bool(const nlmsghdr&)>& take) {
    PollWaiter waiter;
    std::vector<std::uint32_t> buffer(16 * 1024);  // 64 KiB, aligned for the headers
    const std::size_t capacity = buffer.size() * sizeof buffer[0];
    bool interrupted = false;
    for (;;) {
        if (waiter.waitReadable(fd, deadline) != WaitResult::Ready) return Answer::CutShort;
        sockaddr_nl from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer.data(), capacity, MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A datagram larger than the buffer has lost its end, and one the socket had no room
        // for (ENOBUFS) is lost: the answer cannot be read whole.
        if (n <= 0 || static_cast<std::size_t>(n) > capacity) return Answer::CutShort;
        if (from.nl_pid != 0) continue;  // only the kernel answers
        auto left = static_cast<unsigned>(n);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != sequence) continue;
            interrupted = interrupted || (message->nlmsg_flags & NLM_F_DUMP_INTR);
            const Answer whole = interrupted ? Answer::Interrupted : Answer::Whole;
            if (message->nlmsg_type == NLMSG_DONE) return whole;
            // To a lookup an error is its answer ("no route"); a dump that fails has none.
            if (message->nlmsg_type == NLMSG_ERROR) return dumping ? Answer::CutShort : whole;
            if (!take(*message) || !(message->nlmsg_flags & NLM_F_MULTI)) return whole;
        }
    }
}

Answer ask(unsigned short type, unsigned short flags, const Bytes& body, Clock::time_point deadline,
           const std::function<bool(const nlmsghdr&)>& take) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return Answer::CutShort;
    constexpr unsigned kSequence = 1;
    Bytes request;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
    header.nlmsg_seq = kSequence;
    append(request, header);
    request.insert(request.end(), body.begin(), body.end());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    Answer answer = Answer::CutShort;
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) == static_cast<ssize_t>(request.size()))
        answer = readAnswer(fd, kSequence, (flags & NLM_F_DUMP) == NLM_F_DUMP, deadline, take);
    ::close(fd);
    return answer;
}

}  // namespace core::rtnetlink
