// A fuzzer's seed corpus: the probe's key in front of each answer, one file per seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "trace/probe/icmp_packet.h"

namespace seed {

using Bytes = std::vector<std::uint8_t>;

// Fills in the Internet checksum of bytes[from..] at bytes[at].
inline void putChecksum(Bytes& bytes, std::size_t from, std::size_t at) {
    bytes[at] = bytes[at + 1] = 0;
    const std::uint16_t sum =
        probe::internetChecksum(std::span<const std::uint8_t>(bytes).subspan(from));
    bytes[at] = static_cast<std::uint8_t>(sum >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(sum);
}

// An IPv4 header carrying protocol (ICMP unless given) from source to destination, with room
// for payload bytes.
inline Bytes ipv4Header(const Bytes& source, const Bytes& destination, std::size_t payload,
                        std::uint8_t protocol = 1) {
    const std::size_t total = 20 + payload;
    Bytes ip{0x45,
             0,
             static_cast<std::uint8_t>(total >> 8),
             static_cast<std::uint8_t>(total),
             0,
             0,
             0,
             0,
             64,
             protocol,
             0,
             0};
    ip.insert(ip.end(), source.begin(), source.end());
    ip.insert(ip.end(), destination.begin(), destination.end());
    return ip;
}

// The key as the fuzzers read it: identifier and sequence big-endian, then the destination.
inline Bytes withKey(std::uint16_t identifier, std::uint16_t sequence, const Bytes& destination,
                     const Bytes& answer) {
    Bytes seed{static_cast<std::uint8_t>(identifier >> 8), static_cast<std::uint8_t>(identifier),
               static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)};
    seed.insert(seed.end(), destination.begin(), destination.end());
    seed.insert(seed.end(), answer.begin(), answer.end());
    return seed;
}

// The UDP and TCP fuzzer's key, 27 bytes in front of the answer: a byte of flags (1: IPv6,
// 2: UDP, else TCP), the source and destination ports, the TCP sequence number, a UDP probe's
// first two bytes of data, all big-endian, and the destination in 16 bytes (IPv4 in the first 4).
inline constexpr std::size_t kTransportKeySize = 27;
inline constexpr std::uint8_t kTransportV6 = 1;
inline constexpr std::uint8_t kTransportUdp = 2;

inline Bytes withTransportKey(std::uint8_t flags, std::uint16_t sourcePort,
                              std::uint16_t destinationPort, std::uint32_t sequence,
                              std::uint16_t data, const Bytes& destination, const Bytes& answer) {
    Bytes seed{flags,
               static_cast<std::uint8_t>(sourcePort >> 8),
               static_cast<std::uint8_t>(sourcePort),
               static_cast<std::uint8_t>(destinationPort >> 8),
               static_cast<std::uint8_t>(destinationPort),
               static_cast<std::uint8_t>(sequence >> 24),
               static_cast<std::uint8_t>(sequence >> 16),
               static_cast<std::uint8_t>(sequence >> 8),
               static_cast<std::uint8_t>(sequence),
               static_cast<std::uint8_t>(data >> 8),
               static_cast<std::uint8_t>(data)};
    Bytes padded = destination;
    padded.resize(16);
    seed.insert(seed.end(), padded.begin(), padded.end());
    seed.insert(seed.end(), answer.begin(), answer.end());
    return seed;
}

// Writes seed-0, seed-1, ... into the folder that is the program's one argument; the exit status.
inline int writeSeeds(int argc, char** argv, const std::vector<Bytes>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()),
                  static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
}

}  // namespace seed
