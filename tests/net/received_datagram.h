// One datagram read with recvmsg, with its sender and its control messages (time stamps, packet
// information), for the test programs and benchmarks that read sockets themselves.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstring>
#include <optional>

namespace testnet {

// Sender: the socket address type of the socket's family (sockaddr_storage for any).
template <class Sender>
struct ReceivedDatagram {
    Sender from{};
    alignas(cmsghdr) unsigned char control[256];
    iovec part{};
    msghdr message{};

    // recvmsg's result, the datagram in data (cut to size; MSG_TRUNC gives its whole length).
    ssize_t read(int fd, void* data, std::size_t size, int flags) {
        from = {};
        part = {data, size};
        message = {};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        return recvmsg(fd, &message, flags);
    }

    // What the control message of this level and type holds, when it came.
    template <class T>
    std::optional<T> controlData(int level, int type) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != level || c->cmsg_type != type || c->cmsg_len < CMSG_LEN(sizeof(T)))
                continue;
            T data;
            std::memcpy(&data, CMSG_DATA(c), sizeof data);
            return data;
        }
        return std::nullopt;
    }
};

}  // namespace testnet
