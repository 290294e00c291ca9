// Rules on the public server: players asking for standard or classic rules
// meet only players asking for the same, and each learns the rules of its
// game right after the join reply.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/extension_frames.h"
#include "tests/server/public_fixture.h"

namespace {

constexpr uint32_t FEATURES = FEATURE_WHOLE_GAME | FEATURE_PUBLIC | FEATURE_RULES;

// A join with a hello asking for the rules feature and, when `asks` is 0 or
// 1, a request for those rules.
Peer joinAsking(RunningPublicServer& s, const std::string& name, int asks) {
    const Bytes request = asks >= 0 ? joinAskingFor(name, FEATURES, {frame(CH_RULES, {uint8_t(asks)})})
                                    : joinAskingFor(name, FEATURES);
    Peer p = s.connectPeer();
    EXPECT_TRUE(p.send(request));
    expectFrame(p, CH_HELLO, uint32Bytes(FEATURES), "the features the server uses");
    return p;
}

TEST(PublicRules, PlayersMeetOnlyPlayersAskingForTheSameRules) {
    RunningPublicServer s([](ServerOptions& o) { o.rules = RuleSet::Standard; });
    const int CLASSIC = 0, STANDARD = 1, SERVERS = -1;
    struct Player {
        const char* name;
        int asks;
        const char* meets;
        int plays;
    };
    const Player players[] = {
        {"ann", CLASSIC, "cid", CLASSIC},
        {"ben", SERVERS, "dan", STANDARD},
        {"cid", CLASSIC, "ann", CLASSIC},
        {"dan", STANDARD, "ben", STANDARD},
    };
    Peer peers[4];
    for (int k = 0; k < 4; ++k) {
        peers[k] = joinAsking(s, players[k].name, players[k].asks);
        if (k < 2) {
            EXPECT_TRUE(peers[k].quiet(0.05)) << players[k].name << " waits: no one asked for the same yet";
        }
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(players[k].name);
        const Frame reply = peers[k].read();
        EXPECT_EQ(reply.type, CH_JOIN);
        EXPECT_EQ(textOf(reply).substr(6), players[k].meets);
        expectFrame(peers[k], CH_RULES, {uint8_t(players[k].plays)}, "the game's rules, after the join reply");
        for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING, CH_SESSION}) EXPECT_EQ(peers[k].read().type, type);
    }
}

TEST(PublicRules, RulesThatDoNotExistAreRefusedWithANotice) {
    RunningPublicServer s;
    Peer p = joinAsking(s, "ann", 7);
    const Frame notice = p.read();
    EXPECT_EQ(notice.type, CH_TEXT);
    EXPECT_EQ(textOf(notice), "no such rules: the server's are kept");
}

}  // namespace
