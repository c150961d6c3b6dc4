// Writes the fuzzer's seed corpus: the answers the unit tests build, one file each.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dns/dns_packet.h"

using namespace test;

// Builds the sample answers and writes each as a raw packet to seed-0, seed-1 and so on in the
// directory given, which must exist already. A file holds the whole message with its 12-byte
// header, because the fuzz target takes the record count from bytes 6 and 7 and starts its walk at
// 12. With any other number of arguments it prints the usage and returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    auto far = packet().question("example.com").answer(txt(240));
    // Owner pointer 2 + fixed fields 10 + preference 2 = 14 bytes before the name. farName + 4
    // steps over the length byte and "far", so mx2 continues with example.net.
    const int farName = static_cast<int>(far.size()) + 14;
    far.answer(mx(10, full("far.example.net"))).answer(mx(20, compressed("mx2", farName + 4)));

    auto many = packet().question("big.example.com");
    for (int i = 0; i < 40; ++i)
        many.answer(mx(static_cast<std::uint16_t>(i), compressed("mx" + std::to_string(i))));

    const std::vector<Bytes> seeds{
        packet().question("example.com").answer(mx(20, "mail")).answer(mx(10, "mx2")),
        packet().answer(mx(10, "mail1")).answer(mx(20, "mail3")).answer(mx(10, "mail2")),
        packet().answer(mx(65535, "low")).answer(mx(10, "ten")),
        packet().answer(mx(5, full("mx.provider.net"))).answer(mx(10, compressed("mx2", 46))),
        packet()
            .question("alias.example.com")
            .answer(cname(compressed("host", 18)))
            .answer(owned(ptr(47), mx(10, compressed("mx", 47)))),
        packet().answer(txt(3)).answer(mx(7, "mail")),
        packet().answer(mx(1, full(""))).answer(mx(3, raw({1, ' ', 0}))).answer(mx(9, "mail")),
        packet().answer(mx(10, compressed("mail", 24))),
        far,
        many,
        packet().answer(mx(1, raw({1, 'a', 0xC0, 41}))),
        packet().answer(mx(10, "mail")).ancount(3),
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(seeds[i].data()),
                   static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
}
