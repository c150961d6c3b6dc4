// Requests to the kernel over rtnetlink, each answered on a socket of its own by a deadline,
// and the readers and writers of the messages' fixed parts and attributes.
#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "core/fd_waiter.h"

namespace core::rtnetlink {

using Bytes = std::vector<unsigned char>;

template <class T>
void append(Bytes& body, const T& header) {
    const std::size_t at = body.size();
    body.resize(at + sizeof header);
    std::memcpy(body.data() + at, &header, sizeof header);
}

void appendAttribute(Bytes& body, unsigned short type, const void* data, std::size_t size);

template <class Fixed>
const Fixed* fixedPart(const nlmsghdr& message) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Fixed))) return nullptr;
    return static_cast<const Fixed*>(NLMSG_DATA(&message));
}

// Calls found(type, data, size) for each attribute after the fixed part of a message.
template <class Fixed, class Found>
void forEachAttribute(const nlmsghdr& message, Found found) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Fixed))) return;
    auto* attribute = reinterpret_cast<const rtattr*>(
        static_cast<const char*>(NLMSG_DATA(&message)) + NLMSG_ALIGN(sizeof(Fixed)));
    int left = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(NLMSG_ALIGN(sizeof(Fixed))));
    for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left))
        found(attribute->rta_type, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
}

// How an answer came.
enum class Answer {
    Whole,        // to its end, or as far as take wanted it; an error answer is whole too
    CutShort,     // not to its end: the deadline passed, it could not be read, a dump failed
    Interrupted,  // a dump whose table changed meanwhile: entries may be missing or repeated
};

// Hands each message of the answer on fd to the request numbered sequence to take, until the
// answer ends, take returns false, or the deadline passes.
Answer readAnswer(int fd, unsigned sequence, bool dumping, Clock::time_point deadline,
                  const std::function<bool(const nlmsghdr&)>& take);

// Sends one request on a non-blocking socket of its own, so that an answer left unread cannot
// mix with the next, and reads its answer with readAnswer.
Answer ask(unsigned short type, unsigned short flags, const Bytes& body, Clock::time_point deadline,
           const std::function<bool(const nlmsghdr&)>& take);

// Dumps a table, handing each entry (with its fixed part of type Fixed) to take until take
// returns false.
template <class Fixed, class Take>
Answer dump(unsigned short request, unsigned short entry, Clock::time_point deadline, Take take) {
    Bytes body;
    append(body, Fixed{});
    return ask(request, NLM_F_DUMP, body, deadline, [&take, entry](const nlmsghdr& message) {
        const Fixed* fixed = fixedPart<Fixed>(message);
        return message.nlmsg_type != entry || !fixed || take(*fixed, message);
    });
}

}  // namespace core::rtnetlink
