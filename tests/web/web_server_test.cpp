// The web site over real sockets: what each path answers, the limits on
// requests and connections, and a game followed live and then archived.
#include <sys/socket.h>

#include "record/pgn.h"
#include "tests/web/web_fixture.h"

namespace {

// The game starts white e2-e4 (row 6 to row 4).
const Bytes E4 = move(6, 4, 4, 4);
// Rows count down from the eighth rank, so Black's e7-e5 goes from row 1 to row 3; column 4 is the
// e-file.
const Bytes E5 = move(1, 4, 3, 4);

// Waits for a follower message holding `text`; false after `seconds`.
bool awaitMessage(Follower& f, const std::string& text, std::string* got = nullptr, double seconds = 3.0) {
    // One deadline is set for the whole wait, so a stream of messages without `text` does not
    // restart it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const std::string m = f.next(seconds);
        // Stored before the test below, so after a success it is the matching message, which
        // callers search further, and after a failure it is the last one read.
        if (got) *got = m;
        // An empty string means that nothing came, and it ends the wait at once.
        if (m.empty()) return false;
        // Messages that don't match are consumed and lost, so a test has to wait for its texts in
        // the order they are published.
        if (m.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(WebSite, AnswersEachPathWithTheRightStatus) {
    RunningWebSite site;
    PublicGame pg = site.startGame("ann", "bob");
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, E4)));
    expectApplied(pg.g, pg.g.white, E4, BLACK);
    // The site has the game once the loop has published it.
    for (int k = 0; k < 100 && request(site.webPort(), "/api/game/1").status != 200; ++k) usleep(10000);

    // Numbers that are not in plain form answer 400: letters, zero, a leading zero, and
    // 99999999999, which is beyond 32 bits. A well-formed number without a game, such as 2,
    // answers 404.
    struct Case {
        const char* target;
        int status;
        const char* holds;  // in the body
    } cases[] = {
        {"/", 200, "Live games"},
        {"/archive", 200, "Player name"},
        {"/game/1", 200, "game.js"},
        {"/static/style.css", 200, "board"},
        {"/api/games", 200, "\"id\":1"},
        {"/api/game/1", 200, "\"moves\":[\"e2e4\"],\"san\":[\"e4\"]"},
        {"/game/1.pgn", 200, "1. e4 *"},
        {"/api/archive", 200, "\"games\":[]"},
        {"/api/archive?page=x", 400, "bad page number"},
        {"/game/2", 404, "no such game"},
        {"/game/abc", 400, "bad game number"},
        {"/game/0", 400, "bad game number"},
        {"/game/01", 400, "bad game number"},
        {"/game/99999999999", 400, "bad game number"},
        {"/api/game/1.pgn", 400, "bad game number"},
        {"/archive/5", 404, "no such game"},
        {"/static/game.html", 404, "not found"},
        {"/static/../web_server.cpp", 404, "not found"},
        {"/game/%zz", 400, "bad request target"},
        {"/nowhere", 404, "not found"},
    };
    for (const Case& c : cases) {
        const Reply r = request(site.webPort(), c.target);
        // Neither check stops the loop, so one run reports each row that fails, named by its
        // target.
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_NE(r.body.find(c.holds), std::string::npos) << c.target << " answered:\n" << r.body;
    }
    // The same path answers 200 to a GET above, so the 405 is about the method alone.
    EXPECT_EQ(request(site.webPort(), "/", http::verb::post).status, 405);
    EXPECT_EQ(request(site.webPort(), "/game/1.pgn").disposition, "attachment; filename=\"game-1.pgn\"");
}

TEST(WebSite, EscapesNamesInItsJson) {
    RunningWebSite site;
    PublicGame pg = site.startGame("<script>alert(1)</script>", "\"q\"");
    std::string body;
    // The listing lags behind the start of the game, so the request is repeated until game 1 is in
    // it, at most 100 times.
    for (int k = 0; k < 100 && body.find("\"id\":1") == std::string::npos; ++k) {
        body = request(site.webPort(), "/api/games").body;
        usleep(10000);
    }
    // This would also pass on an empty listing; the next two checks prove that the names did
    // arrive.
    EXPECT_EQ(body.find("<script>"), std::string::npos) << body;
    EXPECT_NE(body.find("\\u003cscript\\u003e"), std::string::npos) << body;
    // In the body this is "\"q\"": the outer quotes bound the JSON string and the escaped ones
    // belong to the name.
    EXPECT_NE(body.find("\"\\\"q\\\"\""), std::string::npos) << body;
}

TEST(WebSite, RefusesOversizedRequests) {
    RunningWebSite site;
    // 431 is HTTP's status for header fields that are too large, while the next line's target of
    // 3001 characters answers 400.
    EXPECT_EQ(request(site.webPort(), "/", http::verb::get, std::string(9000, 'x')).status, 431);
    EXPECT_EQ(request(site.webPort(), "/" + std::string(3000, 'a')).status, 400);
    // A body larger than a GET may carry.
    Peer raw(connectTo(site.webPort()));
    // The request is written by hand so that the declared length and the 5000 bytes after the
    // blank line agree.
    ASSERT_TRUE(raw.send(bytesOf("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b'))));
    // Twelve bytes hold "HTTP/1.1", a space and the three digits of the status. There is no
    // terminator, so the string below is built with an explicit length.
    uint8_t head[12] = {};
    ASSERT_TRUE(raw.readExact(head, sizeof head));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), sizeof head), "HTTP/1.1 413");
    EXPECT_EQ(request(site.webPort(), "/").status, 200);  // still serving
}

TEST(WebSite, ClosesASlowClientWhileServingOthers) {
    // Half a second keeps the test short and well below the limits of the two checks at its end.
    RunningWebSite site([](WebOptions& w) { w.requestSeconds = 0.5; });
    Peer slow(connectTo(site.webPort()));
    // The text stops inside a header name, so the blank line that would complete the request never
    // comes.
    ASSERT_TRUE(slow.send(bytesOf("GET / HTTP/1.1\r\nHo")));
    EXPECT_EQ(request(site.webPort(), "/").status, 200);
    uint8_t byte = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.readExact(&byte, 1, 3.0));  // closed without an answer
    // The read above also fails when its own 3 seconds run out; staying under 2 seconds shows that
    // the server closed the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(WebSite, LimitsConnectionsFromOneAddress) {
    RunningWebSite site([](WebOptions& w) { w.maxPerAddress = 3; });
    std::vector<Peer> idle;
    // These connections send nothing, yet each one takes up a place of the address.
    for (int k = 0; k < 3; ++k) idle.emplace_back(connectTo(site.webPort()));
    // A connect can succeed while the connection still waits in the system's queue, so the server
    // gets 0.1 s to accept and count all three.
    usleep(100000);
    const Reply refused = request(site.webPort(), "/");
    // The fourth connection gets an answer with the reason and is not just dropped.
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("too many connections from 127.0.0.1"), std::string::npos) << refused.body;
    // Dropping one peer leaves two connections, and the pause gives the server time to notice
    // before the next request takes the third place.
    idle.pop_back();
    usleep(100000);
    EXPECT_EQ(request(site.webPort(), "/").status, 200);
}

TEST(WebSite, FollowersSeeEachMoveAndTheEndThenTheArchiveHasTheGame) {
    RunningWebSite site;
    PublicGame pg = site.startGame("ann", "bob");
    // The followers connect only once the site knows game 1, or until the tries run out.
    for (int k = 0; k < 100 && request(site.webPort(), "/api/game/1").status != 200; ++k) usleep(10000);
    Follower game(site.webPort(), "/live/1"), list(site.webPort(), "/live");
    ASSERT_TRUE(game.connected());
    ASSERT_TRUE(list.connected());
    // A new follower is sent the present state without waiting for a move; both first messages are
    // read before White plays.
    EXPECT_TRUE(awaitMessage(game, "\"moves\":[]"));
    EXPECT_TRUE(awaitMessage(list, "\"white\""));

    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, E4)));
    expectApplied(pg.g, pg.g.white, E4, BLACK);
    std::string got;
    EXPECT_TRUE(awaitMessage(game, "\"moves\":[\"e2e4\"]", &got)) << got;
    // The castling field is "-" although no king or rook has moved; the standard game in the last
    // test has KQkq here. The move number stays 1 until Black has replied.
    EXPECT_NE(got.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1"), std::string::npos) << got;
    EXPECT_TRUE(awaitMessage(list, "\"last_move\":\"e2e4\"", &got)) << got;

    ASSERT_TRUE(pg.g.blackPeer().send(frame(CH_MOVE, E5)));
    EXPECT_TRUE(awaitMessage(game, "\"san\":[\"e4\",\"e5\"]", &got)) << got;
    // White leaves after one move each, so Black wins by 0-1.
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_QUIT)));
    EXPECT_TRUE(awaitMessage(game, "\"status\":\"ended\",\"result\":\"0-1\",\"ending\":\"abandoned\"", &got)) << got;

    // The archive is written by its own thread, just after the game's end is published.
    Reply listed = request(site.webPort(), "/api/archive?player=an");
    // The search is for part of a name: "an" has to find "ann". The loop ends as soon as the
    // quoted full name is listed.
    for (int k = 0; k < 100 && listed.body.find("\"ann\"") == std::string::npos; ++k) {
        usleep(10000);
        listed = request(site.webPort(), "/api/archive?player=an");
    }
    EXPECT_NE(listed.body.find("\"ann\""), std::string::npos) << listed.body;
    // The count is of single moves, so e4 and e5 make 2.
    EXPECT_NE(listed.body.find("\"move_count\":2"), std::string::npos) << listed.body;
    // A filter that was ignored would list the game here too, so no "id" may appear.
    EXPECT_EQ(request(site.webPort(), "/api/archive?player=nobody").body.find("\"id\""), std::string::npos);
    const Reply pgn = request(site.webPort(), "/archive/1.pgn");
    ASSERT_EQ(pgn.status, 200);
    GameRecord record;
    std::string error;
    // Reading the download back with the program's own PGN reader checks the whole text, and the
    // fields below then come from the parsed record.
    ASSERT_TRUE(readPgn(pgn.body, "archive-1.pgn", record, error)) << error << "\n" << pgn.body;
    EXPECT_EQ(record.moves.size(), 2u);
    EXPECT_EQ(record.result, "0-1");
    EXPECT_NE(request(site.webPort(), "/api/archive/1").body.find("\"san\":[\"e4\",\"e5\"]"), std::string::npos);
    EXPECT_EQ(request(site.webPort(), "/archive/1").status, 200);
}

// A timed standard game: its rules, its FEN and both clocks reach the followers.
TEST(WebSite, FollowersSeeAStandardGamesRulesAndClocks) {
    // The empty first argument leaves the web options alone; the second changes the game server's,
    // with times in milliseconds: one minute and one second a move.
    RunningWebSite site({}, [](ServerOptions& o) {
        o.rules = RuleSet::Standard;
        o.timeControl = {60000, 1000};
    });
    PublicGame pg = site.startGame("ann", "bob");
    for (int k = 0; k < 100 && request(site.webPort(), "/api/game/1").status != 200; ++k) usleep(10000);
    Follower game(site.webPort(), "/live/1");
    ASSERT_TRUE(game.connected());
    std::string got;
    EXPECT_TRUE(awaitMessage(game, "\"moves\":[]", &got)) << got;
    EXPECT_NE(got.find("\"rules\":\"standard\",\"time_control\":{\"base_ms\":60000,\"increment_ms\":1000}"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("\"running\":\"white\"}"), std::string::npos) << got;
    // Only Black's time can be compared exactly: White's clock is already running, so its value
    // depends on when the message was made.
    EXPECT_NE(got.find("\"black_ms\":60000,"), std::string::npos) << got;
    EXPECT_NE(got.find(" w KQkq - 0 1\""), std::string::npos) << got;

    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, E4)));
    EXPECT_TRUE(awaitMessage(game, "\"moves\":[\"e2e4\"]", &got)) << got;
    // The move hands the running clock to Black in the same message that shows e2e4.
    EXPECT_NE(got.find("\"running\":\"black\"}"), std::string::npos) << got;
    EXPECT_NE(got.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), std::string::npos) << got;
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_QUIT)));
    EXPECT_TRUE(awaitMessage(game, "\"status\":\"ended\"", &got)) << got;
    // Once the game has ended neither clock runs, which the message gives as null and not as a
    // side.
    EXPECT_NE(got.find("\"running\":null}"), std::string::npos) << got;
}

}  // namespace
