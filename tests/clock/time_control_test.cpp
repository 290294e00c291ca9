/*
 * Checks the text form of a time control, minutes for the base and seconds for the increment, in
 * both directions. Accepted texts are parsed, written out in their shortest form and parsed again;
 * refused ones must leave the result alone and be quoted in the error.
 */
#include <gtest/gtest.h>

#include <string>

#include "clock/time_control.h"

namespace {

TEST(TimeControl, ReadsWhatPlayersWrite) {
    struct Case {
        const char* text;
        Millis base, increment;
        const char* written;  // how it is written back
    };
    // 0.5 minutes are 30000 ms, while 0.5 after the plus is 500 ms. 0.000016 minutes are 0.96 ms
    // and become 1. 1440 and 3600 are the largest values taken, as 1441 and 3601 are refused
    // below.
    const Case cases[] = {
        {"none", 0, 0, "none"},
        {"5+3", 300000, 3000, "5+3"},
        {"0.5+0", 30000, 0, "0.5+0"},
        {"0.05+0", 3000, 0, "0.05+0"},
        {"3+2", 180000, 2000, "3+2"},
        {"1+0.5", 60000, 500, "1+0.5"},
        {"05.50+00", 330000, 0, "5.5+0"},
        {"1440+3600", 86400000, 3600000, "1440+3600"},
        {"0.000016+0", 1, 0, "0.000016+0"},  // rounds to the nearest millisecond
    };
    for (const Case& c : cases) {
        TimeControl control;
        std::string error;
        ASSERT_TRUE(parseTimeControl(c.text, control, error)) << c.text << ": " << error;
        EXPECT_EQ(control.base, c.base) << c.text;
        EXPECT_EQ(control.increment, c.increment) << c.text;
        EXPECT_EQ(timeControlText(control), c.written) << c.text;
        TimeControl again;
        ASSERT_TRUE(parseTimeControl(timeControlText(control).c_str(), again, error)) << c.text;
        EXPECT_EQ(again, control) << c.text << " written and read back";
    }
}

TEST(TimeControl, RefusesAnythingElseWithAReason) {
    // 0.0000001 minutes would round to 0 ms, and a base of zero is refused even with an increment.
    for (const char* text : {"", "5", "+3", "5+", "5+3+1", "5+-3", "5 +3", " 5+3", "5+3 ", "1e1+0", "5.+3",
                             "0+5", "0.0+0", "0.0000001+0", "1441+0", "5+3601", "NONE", "inf+0",
                             "99999999999999999999+0", "5+0x10", "0.1234567+0"}) {
        // Starts from a value no text here stands for, so a partly written result would be
        // noticed.
        TimeControl control{1, 1};
        std::string error;
        EXPECT_FALSE(parseTimeControl(text, control, error)) << '"' << text << '"';
        EXPECT_NE(error.find(std::string("\"") + text + "\""), std::string::npos) << error;
        EXPECT_EQ(control, (TimeControl{1, 1})) << "left unchanged by \"" << text << '"';
    }
}

}  // namespace
