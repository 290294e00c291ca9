// Text from peers: names cleaned, log text escaped, UTF-8 kept.
#include <gtest/gtest.h>

#include <string>

#include "net/peertext.h"

namespace {

TEST(PeerText, NamesKeepPrintableUtf8AndLoseEverythingElse) {
    const struct {
        std::string in, name, escaped;
    } cases[] = {
        {"ann", "ann", "ann"},
        {"bj\xc3\xb6rn \xe2\x99\x9e", "bj\xc3\xb6rn \xe2\x99\x9e", "bj\xc3\xb6rn \xe2\x99\x9e"},  // UTF-8 stays
        {"a\nb\tc\rd", "a?b?c?d", "a\\nb\\tc\\rd"},
        {std::string("n\0l", 3), "n?l", "n\\x00l"},
        {"esc\x1b[2J\x7f", "esc?[2J?", "esc\\x1b[2J\\x7f"},
        {"c1 \xc2\x9b", "c1 ?", "c1 \\xc2\\x9b"},                    // a C1 control in UTF-8
        {"bad \xff\xc3", "bad ??", "bad \\xff\\xc3"},                   // broken and cut sequences
        {"over \xc0\xaf", "over ??", "over \\xc0\\xaf"},                // an overlong '/'
        {"sur \xed\xa0\x80", "sur ???", "sur \\xed\\xa0\\x80"},         // a surrogate
        {"back\\slash", "back\\slash", "back\\\\slash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanName(c.in.data(), c.in.size()), c.name) << c.escaped;
        EXPECT_EQ(escapeControls(c.in), c.escaped);
    }
}

}  // namespace
