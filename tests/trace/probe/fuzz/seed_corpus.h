// A fuzzer's seed corpus: the probe's key in front of each answer, one file per seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace seed {

using Bytes = std::vector<std::uint8_t>;

// The key as the fuzzers read it: identifier and sequence big-endian, then the destination.
inline Bytes withKey(std::uint16_t identifier, std::uint16_t sequence, const Bytes& destination,
                     const Bytes& answer) {
    Bytes seed{static_cast<std::uint8_t>(identifier >> 8), static_cast<std::uint8_t>(identifier),
               static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)};
    seed.insert(seed.end(), destination.begin(), destination.end());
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
