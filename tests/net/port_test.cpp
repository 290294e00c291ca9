/*
 * Runs parsePort over a table of accepted and refused texts, and checks both the result and what
 * is left in the output argument.
 */
#include <gtest/gtest.h>

#include "net/port.h"

namespace {

TEST(ParsePort, DecimalDigitsFromOneTo65535AndNothingElse) {
    struct Case {
        const char* text;
        bool accepted;
        int port;  // when accepted
    };
    const Case cases[] = {
        {"6666", true, 6666},
        {"1", true, 1},
        {"65535", true, 65535},
        {"007000", true, 7000},
        {"0", false, 0},
        {"65536", false, 0},
        {"72536", false, 0},  // its low 16 bits would be 7000
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+80", false, 0},
        {" 80", false, 0},
        {"80 ", false, 0},
        {"70x0", false, 0},
        {"0x50", false, 0},
        {"seventy", false, 0},
    };
    for (const Case& c : cases) {
        // The start value is no port in the table, so a refused text that still wrote to the
        // output shows up as something other than -7.
        int port = -7;
        EXPECT_EQ(parsePort(c.text, port), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(port, c.accepted ? c.port : -7) << '"' << c.text << '"';
    }
    int port = -7;
    EXPECT_FALSE(parsePort(nullptr, port));
}

}  // namespace
