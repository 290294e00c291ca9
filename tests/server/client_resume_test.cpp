// The game's own client against the public server: its connection drops in
// the middle of a game and it gets back in by itself, board and all; and as
// a spectator (chess watch) it follows a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/reconnect.h"
#include "tests/server/public_fixture.h"

namespace {

// Plays two ChessClient objects against a running public server, with pollUntil as the one loop
// that reads both and, when a Reconnector is passed, steps it for client 0. The Reconnector opens
// its new socket through openLoopback, which ignores the host name and reports success by a valid
// descriptor. Texts told to ben collect in a vector at file level, as keepText is a plain function
// with no state of its own, so the test that reads it clears it first.
bool openLoopback(ChessClient& client, const char*, int port) {
    client.sock.close();
    client.sock = Socket(connectOnce(port));
    return client.sock.fd >= 0;
}

std::vector<std::string> texts;
void keepText(ChessClient*, char* text) { texts.push_back(text); }

// Polls both clients until `done` or two seconds have passed.
template <class Done>
bool pollUntil(ChessClient (&c)[2], Reconnector* r, Done done) {
    // The condition is tested before each round, so one that already holds reads no messages; the
    // test after the loop counts what the last round brought.
    for (int k = 0; k < 400 && !done(); ++k) {
        for (ChessClient& client : c) client.recvMessage(0.005);
        if (r) r->poll(c[0], nowSeconds());
    }
    return done();
}

TEST(ClientResume, TheClientComesBackOnItsOwnWithTheBoardAsItStands) {
    RunningPublicServer s;
    Board boards[2];
    ChessClient c[2] = {ChessClient(&boards[0], "ann", nullptr, nullptr, nullptr, nullptr),
                        ChessClient(&boards[1], "ben", nullptr, nullptr, keepText, nullptr)};
    texts.clear();
    for (ChessClient& client : c) {
        client.sock.close();
        client.sock = Socket(connectTo(s.options.port));  // waits for the server to listen
        ASSERT_GE(client.sock.fd, 0);
        sendMessage(client.sock, CH_JOIN, client.name, int(std::strlen(client.name)));
        sendMessage(client.sock, CH_HELLO, nullptr, 0);
        client.awaitingJoin = 1;
    }
    ASSERT_TRUE(pollUntil(c, nullptr, [&] { return c[0].joined && c[1].joined; }));
    ASSERT_TRUE(pollUntil(c, nullptr, [&] { return c[0].hasSession && c[1].hasSession; }));

    // White opens; then ann's connection drops.
    ChessClient& white = c[0].team == WHITE ? c[0] : c[1];
    unsigned char e4[MOVE_PAYLOAD_SIZE];
    // Row 0 is the eighth rank, so row 6, column 4 is e2 and row 4, column 4 is e4.
    encodeMove({{6, 4}, {4, 4}}, e4);
    sendMessage(white.sock, CH_MOVE, e4, MOVE_PAYLOAD_SIZE);
    // The opening brings the first turn change and the move the second.
    ASSERT_TRUE(pollUntil(c, nullptr, [&] { return c[0].turnChanges >= 2 && c[1].turnChanges >= 2; }));
    Reconnector r("127.0.0.1", s.options.port, openLoopback);
    c[0].sock.close();
    // The drop has to be noticed first: until then the state may still be CONNECTED, and the next
    // wait could pass at once.
    ASSERT_TRUE(pollUntil(c, &r, [&] { return r.state() == Reconnector::State::RECONNECTING; }));
    ASSERT_TRUE(pollUntil(c, &r, [&] { return r.state() == Reconnector::State::CONNECTED && c[0].joined; }));

    EXPECT_EQ(boards[0][4 * 8 + 4].kind, PAWN) << "the board came back with white's pawn on e4";
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        EXPECT_EQ(boards[0][sq].kind, boards[1][sq].kind) << sq;
        // The team is compared on occupied squares only, as on an empty one it says nothing about
        // the position.
        if (boards[0][sq].kind != EMPTY) {
            EXPECT_EQ(boards[0][sq].team, boards[1][sq].team) << sq;
        }
    }
    ASSERT_TRUE(pollUntil(c, &r, [&] { return texts.size() >= 2; }));
    EXPECT_EQ(texts[0].rfind("ann is away", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "ann is back");
}

TEST(ClientResume, TheClientFollowsAGameAsASpectator) {
    RunningPublicServer s;
    PublicGame pg = startPublicGame(s, "ann", "ben");
    Board shown;
    ChessClient c[2] = {ChessClient(&shown, "spectator", nullptr, nullptr, nullptr, nullptr), ChessClient()};
    // pollUntil takes two clients, so an idle second one fills the array.
    c[1].sock.close();
    c[0].sock.close();
    c[0].sock = Socket(connectTo(s.options.port));
    sendMessage(c[0].sock, CH_WATCH, nullptr, 0);
    c[0].awaitingJoin = 1;
    ASSERT_TRUE(pollUntil(c, nullptr, [&] { return c[0].joined && c[0].turnChanges == 1; }));
    // Seat 0 is ann, and the text names white first.
    EXPECT_EQ(std::string(c[0].opponentName), pg.g.white == 0 ? "ann against ben" : "ben against ann");
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, move(6, 4, 4, 4))));
    ASSERT_TRUE(pollUntil(c, nullptr, [&] { return c[0].turnChanges == 2; }));
    EXPECT_EQ(shown[4 * 8 + 4].kind, PAWN);
    EXPECT_EQ(shown[6 * 8 + 4].kind, EMPTY);
    EXPECT_EQ(c[0].turn, BLACK);
}

}  // namespace
