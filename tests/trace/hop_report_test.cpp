// The route report's lines, their time column and what a hop's name adds.
#include "trace/hop_report.h"

#include <gtest/gtest.h>

namespace {

TEST(HopReport, TimeColumn) {
    const struct {
        std::int32_t ms;
        const char* column;
    } cases[] = {{-1, "<10 ms"}, {0, "<10 ms"},     {9, "<10 ms"}, {10, "10 ms"},
                 {27, "27 ms"},  {1200, "1200 ms"}, {1201, "*"},   {2400, "*"}};
    for (const auto& c : cases) EXPECT_EQ(trace::timeColumn(c.ms), c.column) << c.ms;
}

TEST(HopReport, Lines) {
    EXPECT_EQ(trace::hopLine(7, 27, "10.1.2.3"), "Hop #\t7\t27 ms\t10.1.2.3\r\n");
    EXPECT_EQ(trace::hopLine(255, 3000, "192.0.2.1"), "Hop #\t255\t*\t192.0.2.1\r\n");
    EXPECT_EQ(trace::timedOutLine(12), "Hop #\t12\t*\tRequest timed out.\r\n");
    EXPECT_EQ(trace::reportHeader("www.example.org", {}),
              "Tracing Route to www.example.org:\r\n\r\n");
    EXPECT_EQ(trace::hopNameText("r3.example.test"), " (r3.example.test)");
    // At most a DNS name's length, and one line whatever the name holds.
    EXPECT_EQ(trace::hopNameText(std::string(300, 'a')), " (" + std::string(253, 'a') + ")");
    EXPECT_EQ(trace::hopNameText("a\r\nz"), " (a\xEF\xBF\xBD\xEF\xBF\xBDz)");
}

// The header and the parameter problem's line name UDP and TCP probes; ICMP's keep the text the
// window was designed with.
TEST(HopReport, HeaderAndParameterProblemNameTheMethod) {
    const struct {
        trace::ReportProbe probe;
        const char* header;
        const char* parameterProblem;
    } cases[] = {
        {{"icmp", 32, std::nullopt},
         "Tracing Route to h.example:\r\n\r\n",
         "\r\nParameter problem: a node could not process the echo request's header."},
        {{"udp", 32, 33434},
         "Tracing Route to h.example with UDP to port 33434:\r\n\r\n",
         "\r\nParameter problem: a node could not process the UDP probe's header."},
        {{"tcp", 0, 443},
         "Tracing Route to h.example with TCP SYN to port 443:\r\n\r\n",
         "\r\nParameter problem: a node could not process the TCP SYN probe's header."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trace::reportHeader("h.example", c.probe), c.header);
        EXPECT_EQ(trace::parameterProblemLine(c.probe), c.parameterProblem);
    }
}

}  // namespace
