// The answer walk, the name reader and the ranking, on packets made by the builder.
#include "dns/mx_answer.h"

#include <gtest/gtest.h>

#include "dns/mx_errors.h"
#include "tests/dns/dns_packet.h"

namespace {

using dns::MxRecord;
using test::Bytes;
using test::compressed;
using test::full;
using test::mx;
using test::packet;
using test::ptr;
using test::raw;

// Builds DNS answers byte by byte and checks what ParseMxAnswers, ReadDomainName and SortMxRecords
// make of them. parse runs the walk on a new state; WalkTest feeds it answers that yield a result,
// and other tests call the name reader or the sort directly. Unless a case asks another question,
// the offsets rest on one layout: header at 0 to 11, the question example.com at 12 to 28, first
// record at 29. Errors come as exceptions, and after one the state must hold the empty result, a
// count of 0 and one default record.
struct Parsed {
    std::string best;
    dns::modMXQuery state;
};

// The walk starts past the 12-byte header, with the record count from bytes 6 and 7, high byte
// first, so the message needs at least 8 bytes. Exceptions pass through.
Parsed parse(const Bytes& message) {
    Parsed p;
    int position = 12;
    std::uint16_t count = static_cast<std::uint16_t>(message[6] << 8 | message[7]);
    p.best = dns::ParseMxAnswers(p.state, message, position, count);
    return p;
}

TEST(ParseMxAnswers, WorkedExample) {
    const Bytes message =
        packet().question("example.com").answer(mx(20, "mail")).answer(mx(10, "mx2"));
    // Header 12, question 13 + 4, first record 2 + 10 + 2 + 7 and second 2 + 10 + 2 + 6 make 70.
    ASSERT_EQ(message.size(), 70u);  // the worked example's layout, offset for offset
    const Parsed p = parse(message);
    EXPECT_EQ(p.best, "mx2.example.com");
    EXPECT_EQ(p.state.BestMxServer, "mx2.example.com");
    EXPECT_EQ(p.state.MxRecordCount, 2);
    EXPECT_EQ(p.state.MxRecords,
              (std::vector<MxRecord>{{"mx2.example.com", 10}, {"mail.example.com", 20}}));
}

struct WalkCase {
    const char* name;
    Bytes message;
    std::vector<MxRecord> records;  // after the sort; empty means the one empty element
    std::string best;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, StoresEveryMxRecord) {
    const WalkCase& c = GetParam();
    const Parsed p = parse(c.message);
    // The record list is not left empty by a walk: with no mail server it holds one default
    // element, and the count of 0 tells that it is no result.
    const auto expected = c.records.empty() ? std::vector<MxRecord>{{}} : c.records;
    EXPECT_EQ(p.state.MxRecords, expected);
    EXPECT_EQ(p.state.MxRecordCount, static_cast<int>(c.records.size()));
    EXPECT_EQ(p.state.BestMxServer, c.best);
    EXPECT_EQ(p.best, c.best);
}

// An answer padded past offset 255, with an exchanger name written there in full.
Bytes farNamePacket() {
    auto p = packet().question("example.com").answer(test::txt(240));
    const int nameAt = static_cast<int>(p.size()) + 2 + 10 + 2;  // owner, fixed fields, pref
    // nameAt + 4 steps over the length byte and the three letters of far, so mx2 goes on with
    // example.net. An offset above 255 also needs the low bits of the pointer's first byte.
    p.answer(mx(10, full("far.example.net"))).answer(mx(20, compressed("mx2", nameAt + 4)));
    return p;
}

// Announces a data length that differs from the data, for a record that runs past the end or a
// name that outgrows its record.
test::Record withDataLength(test::Record r, std::uint16_t length) {
    r.rdlength = length;
    return r;
}

// A name in the first record starts at 29 + 2 + 10 + 2 = 43, so 46 is the label provider, after
// the three bytes of mx, and 24 is the zero byte that ends the question name. With
// alias.example.com as the question, 18 is the label example, the first record starts at 35 and
// its data at 47, where host stands. Announcing five records and sending two is not an error, and
// neither is a last record cut short.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTest,
    testing::Values(
        WalkCase{"TiesKeepAnswerOrderAndFirstIsBest",
                 packet().answer(mx(10, "mail1")).answer(mx(20, "mail3")).answer(mx(10, "mail2")),
                 {{"mail1.example.com", 10}, {"mail2.example.com", 10}, {"mail3.example.com", 20}},
                 "mail1.example.com"},
        WalkCase{"NegativePreferenceRanksFirst",
                 packet().answer(mx(65535, "low")).answer(mx(10, "ten")),
                 {{"low.example.com", -1}, {"ten.example.com", 10}},
                 "low.example.com"},
        WalkCase{"NoAnswers", packet(), {}, ""},
        WalkCase{"FullExchangerThenCompressedOnesAllRead",
                 packet()
                     .question("example.com")
                     .answer(mx(5, full("mx.provider.net")))
                     .answer(mx(10, compressed("mx2", 41 + 2 + 3)))
                     .answer(mx(1, "local")),
                 {{"local.example.com", 1}, {"mx.provider.net", 5}, {"mx2.provider.net", 10}},
                 "local.example.com"},
        WalkCase{"CnameThenMxOfTheTarget",
                 packet()
                     .question("alias.example.com")
                     .answer(test::cname(compressed("host", 18)))
                     .answer(test::owned(ptr(47), mx(10, compressed("mx", 47)))),
                 {{"mx.host.example.com", 10}},
                 "mx.host.example.com"},
        WalkCase{"OtherTypeFirstIsSteppedOver",
                 packet().answer(test::txt(3)).answer(mx(7, "mail")),
                 {{"mail.example.com", 7}},
                 "mail.example.com"},
        WalkCase{
            "BlankExchangerSkippedWalkGoesOn",
            packet().answer(mx(1, full(""))).answer(mx(3, raw({1, ' ', 0}))).answer(mx(9, "mail")),
            {{"mail.example.com", 9}},
            "mail.example.com"},
        WalkCase{"LabelsBeforePointerToZeroByteEndInDot",
                 packet().answer(mx(10, compressed("mail", 24))),
                 {{"mail.", 10}},
                 "mail."},
        WalkCase{"MoreAnnouncedThanSentKeepsTheCompleteRecords",
                 packet().answer(mx(10, "mail")).answer(mx(20, "mx2")).ancount(5),
                 {{"mail.example.com", 10}, {"mx2.example.com", 20}},
                 "mail.example.com"},
        WalkCase{"LastRecordWhoseDataRunsPastTheEndIsDropped",
                 packet().answer(mx(10, "mail")).answer(withDataLength(mx(5, "mx2"), 40)),
                 {{"mail.example.com", 10}},
                 "mail.example.com"},
        WalkCase{"PointerPastOffset255",
                 farNamePacket(),
                 {{"far.example.net", 10}, {"mx2.example.net", 20}},
                 "far.example.net"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDomainName, WorkedExamplePositions) {
    const Bytes message = packet().question("example.com").answer(mx(20, "mail"));
    int position = 43;
    std::string name = "x:";
    dns::ReadDomainName(message, position, name);
    EXPECT_EQ(name, "x:mail.example.com");  // appended to what it held
    EXPECT_EQ(position, 50);                // just past the pointer
    position = 12;
    name.clear();
    dns::ReadDomainName(message, position, name);
    EXPECT_EQ(position, 25);  // just past the zero byte
}

struct BadName {
    const char* name;
    Bytes name_wire;  // placed at offset 29, after the question
    const char* message;
    bool readFromLastPointer = false;  // a chain is read from its end
};

void PrintTo(const BadName& c, std::ostream* os) { *os << c.name; }

class BadNameTest : public testing::TestWithParam<BadName> {};

TEST_P(BadNameTest, Rejected) {
    Bytes message = packet().question("example.com");
    message.insert(message.end(), GetParam().name_wire.begin(), GetParam().name_wire.end());
    // Taken before the padding below is added, while the last pointer still ends the message.
    int position = GetParam().readFromLastPointer ? static_cast<int>(message.size()) - 2 : 29;
    // Zero bytes behind the name keep the reader inside the message, so that the error comes from
    // the name and not from running out of data.
    message.resize(message.size() + 8, 0);
    std::string name;
    try {
        dns::ReadDomainName(message, position, name);
        FAIL() << "no error";
    } catch (const dns::MalformedAnswerError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

Bytes longName() {
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        b.push_back(63);
        b.insert(b.end(), 63, 'a');
    }
    b.push_back(0);  // 4 * 64 + 1 = 257 bytes
    return b;
}

// A chain of pointers, each to the one before it, ending at the question name.
Bytes pointerChain(int pointers) {
    Bytes b;
    for (int i = 0; i < pointers; ++i) {
        // Pointer i lies at 29 + 2 * i and leads to the one 2 bytes before it, the first one to
        // the question name at 12. The chain therefore has to be placed at offset 29.
        const int target = i == 0 ? 12 : 29 + 2 * (i - 1);
        b.push_back(static_cast<std::uint8_t>(0xC0 | target >> 8));
        b.push_back(static_cast<std::uint8_t>(target & 0xFF));
    }
    return b;
}

// In the loop case the label is at 29 and the pointer at 31 leads back to it. That does point
// backwards, so each round adds another "a" until the length limit ends it. 0x40 and 0x80 have one
// of the two top bits set, where a label has none and a pointer both. The last case is one pointer
// over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNameTest,
    testing::Values(
        BadName{"PointerToItself", {0xC0, 29}, "Compression pointer does not point backwards"},
        BadName{"ForwardPointer", {0xC0, 40}, "Compression pointer does not point backwards"},
        BadName{"LoopThroughEarlierLabel", {1, 'a', 0xC0, 29}, "Domain name longer than 255 bytes"},
        BadName{"ReservedType01", {0x40, 'a'}, "Reserved label type in a domain name"},
        BadName{"ReservedType10", {0x80, 'a'}, "Reserved label type in a domain name"},
        BadName{"LongerThan255", longName(), "Domain name longer than 255 bytes"},
        BadName{"TooManyPointers", pointerChain(dns::kMaxPointersPerName + 1),
                "Too many compression pointers in a domain name", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDomainName, LongestChainAndNameAccepted) {
    Bytes message = packet().question("example.com");
    const Bytes chain = pointerChain(dns::kMaxPointersPerName);
    message.insert(message.end(), chain.begin(), chain.end());
    // Reading starts at the last pointer, so the whole chain is followed.
    int position = static_cast<int>(message.size()) - 2;
    std::string name;
    dns::ReadDomainName(message, position, name);
    EXPECT_EQ(name, "example.com");

    Bytes longest = packet();
    for (int i = 0; i < 3; ++i) {
        longest.push_back(63);
        longest.insert(longest.end(), 63, 'a');
    }
    longest.push_back(61);
    longest.insert(longest.end(), 61, 'b');
    longest.push_back(0);  // 3 * 64 + 62 + 1 = 255
    position = 29;
    name.clear();
    dns::ReadDomainName(longest, position, name);
    // 255 bytes on the wire less the first length byte and the final zero; the other three length
    // bytes become dots: 3 * 63 + 61 + 3 = 253.
    EXPECT_EQ(name.size(), 253u);
}

TEST(ParseMxAnswers, ExchangerRunningPastItsDataLengthIsRejected) {
    // A data length of 3 covers the preference and one byte of the name. The record lies within
    // the message, so this is an error and not a cut answer, and the mx2 read before it is given
    // up as well.
    const Bytes message = packet().answer(mx(20, "mx2")).answer(withDataLength(mx(10, "mail"), 3));
    dns::modMXQuery state;
    int position = 12;
    std::uint16_t count = 2;
    try {
        dns::ParseMxAnswers(state, message, position, count);
        FAIL() << "no error";
    } catch (const dns::MalformedAnswerError& e) {
        EXPECT_STREQ(e.what(), "MX record longer than its data length");
    }
    EXPECT_EQ(state.MxRecords, std::vector<MxRecord>{{}});
}

// Cut at every length, a valid answer never makes a read outside its bytes: a question cut
// short is out of range and leaves the empty result; a cut in the records keeps the records
// that end before it.
TEST(ParseMxAnswers, EveryTruncationFailsCleanly) {
    auto p = packet().question("example.com");
    const std::size_t questionEnd = p.size();
    p.answer(test::cname(compressed("alias")));
    p.answer(mx(5, full("mx.provider.net")));
    const std::size_t firstMxEnd = p.size();
    p.answer(mx(10, "mail"));
    const Bytes whole = p;
    ASSERT_EQ(parse(whole).state.MxRecordCount, 2);
    // From 8, so that the count's bytes are there, to one byte short of the whole. The last record
    // is therefore never complete: no mail server remains while n is below firstMxEnd, and one
    // from there on.
    for (std::size_t n = 8; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        dns::modMXQuery state;
        int position = 12;
        std::uint16_t count = 3;
        if (n < questionEnd) {
            EXPECT_THROW(dns::ParseMxAnswers(state, cut, position, count), dns::OutOfRangeError)
                << n;
            EXPECT_EQ(state.MxRecords, std::vector<MxRecord>{{}}) << n;
        } else {
            dns::ParseMxAnswers(state, cut, position, count);
            EXPECT_EQ(state.MxRecordCount, n >= firstMxEnd ? 1 : 0) << n;
        }
    }
}

TEST(SortMxRecords, AscendingIsStable) {
    std::vector<MxRecord> r{{"c", 20}, {"a", 10}, {"d", -5}, {"b", 10}};
    dns::SortMxRecords(r, false);
    EXPECT_EQ(r, (std::vector<MxRecord>{{"d", -5}, {"a", 10}, {"b", 10}, {"c", 20}}));
}

TEST(SortMxRecords, DescendingExchangesEqualNeighbours) {
    std::vector<MxRecord> r{{"a", 10}, {"b", 10}, {"c", 30}};
    dns::SortMxRecords(r, true);
    EXPECT_EQ(r[0], (MxRecord{"c", 30}));
    // In descending order equal neighbours change places, so b comes before a, unlike in the
    // stable ascending sort.
    std::vector<MxRecord> pair{{"a", 10}, {"b", 10}};
    dns::SortMxRecords(pair, true);
    EXPECT_EQ(pair, (std::vector<MxRecord>{{"b", 10}, {"a", 10}}));
    std::vector<MxRecord> one{{"x", 1}};
    dns::SortMxRecords(one, true);
    EXPECT_EQ(one, (std::vector<MxRecord>{{"x", 1}}));
}

}  // namespace
