// Request targets and JSON strings: what the site takes, what it refuses.
#include <gtest/gtest.h>

#include "web/game_json.h"
#include "web/request_target.h"

namespace {

TEST(RequestTarget, SplitsAndDecodes) {
    struct Case {
        const char* target;
        bool ok;
        const char* path;
        const char* player;  // the decoded "player" parameter, if any
    } cases[] = {
        {"/", true, "/", ""},
        {"/archive?player=ann+lee&page=2", true, "/archive", "ann lee"},
        {"/archive?player=%3Cb%3E&player=bo", true, "/archive", "bo"},  // the last one wins
        {"/archive?&&player=x=y", true, "/archive", "x=y"},
        {"/game/%31", true, "/game/1", ""},
        {"/a+b", true, "/a+b", ""},                // '+' is a space only in the query
        {"", false, "", ""},
        {"game/1", false, "", ""},                 // no leading '/'
        {"http://host/", false, "", ""},
        {"/game/%2", false, "", ""},               // cut escape
        {"/game/%zz", false, "", ""},
        {"/a%00b", false, "", ""},                 // NUL
        {"/archive?player=%G0", false, "", ""},
    };
    for (const Case& c : cases) {
        RequestTarget t;
        EXPECT_EQ(parseTarget(c.target, t), c.ok) << c.target;
        if (!c.ok) continue;
        EXPECT_EQ(t.path, c.path) << c.target;
        const auto p = t.query.find("player");
        EXPECT_EQ(p == t.query.end() ? "" : p->second, c.player) << c.target;
    }
    RequestTarget t;
    EXPECT_FALSE(parseTarget("/" + std::string(3000, 'a'), t));
}

TEST(RequestTarget, GameNumbersArePlainPositiveDigits) {
    const std::pair<const char*, long> cases[] = {{"1", 1},   {"2147483647", 2147483647}, {"2147483648", -1},
                                                  {"0", -1},  {"07", -1},  {"-3", -1},  {"+3", -1},
                                                  {"3x", -1}, {"", -1},    {"999999999999999", -1}};
    for (const auto& c : cases) EXPECT_EQ(positiveNumber(c.first, 2147483647), c.second) << c.first;
}

TEST(GameJson, StringsAreSafeInsideAPage) {
    const std::pair<std::string, std::string> cases[] = {
        {"ann", "\"ann\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
        {"tab\there\n", "\"tab\\u0009here\\u000a\""},
        {"caf\xc3\xa9 \xe2\x99\x9e", "\"caf\xc3\xa9 \xe2\x99\x9e\""},  // UTF-8 kept
        {"bad\xff\xc3", "\"bad\\ufffd\\ufffd\""},                       // not UTF-8: replaced
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.first), c.second) << c.first;
}

TEST(GameJson, GivesMovesInUciAndSanAndThePositionInFen) {
    GameFacts g;
    g.id = 4;
    g.white = "ann";
    g.black = "bob";
    g.running = true;
    g.secondsPerMove = 60;
    g.moveTimeLeft = 41.0;
    g.moves = {{6, 4, 4, 4}, {1, 3, 3, 3}, {4, 4, 3, 3}};  // e4 d5 exd5
    const std::string json = gameJson(g);
    EXPECT_NE(json.find("\"moves\":[\"e2e4\",\"d7d5\",\"e4d5\"],\"san\":[\"e4\",\"d5\",\"exd5\"]"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"fen\":\"rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b - - 0 2\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"time_control\":{\"seconds_per_move\":60.0},\"clocks\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"move_time_left\":41.0"), std::string::npos) << json;

    g.moves.push_back({0, 0, 5, 0});  // a rook through its own pawn: a damaged record
    const std::string damaged = gameJson(g);
    EXPECT_NE(damaged.find("\"error\":\"move 4 is not legal\""), std::string::npos) << damaged;
    EXPECT_NE(damaged.find("\"san\":[\"e4\",\"d5\",\"exd5\"]"), std::string::npos) << damaged;
}

}  // namespace
