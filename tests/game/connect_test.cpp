/*
 * Exercises connectClient over loopback sockets, first against a bare listener that shows the
 * frames sent, then with two clients playing through a real ChessServer. The server works in its
 * own thread, while both clients live on the test's thread and take in messages only when
 * pollUntil calls recvMessage. A test therefore sends a message, polls until the expected state
 * shows on the clients, and only then checks the rest. Tests with a server end by stopping it and
 * joining its thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "game/connect.h"
#include "chess/rules.h"
#include "net/chessserver.h"
#include "tests/net/loopback.h"
#include "tests/support/board_text.h"

namespace {

// Polls both clients until `done` holds or two seconds pass.
template <typename Done>
bool pollUntil(ChessClient& a, ChessClient& b, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The condition is tested before the clock, so a state already reached returns true without
    // reading further messages.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        a.recvMessage(0.001);
        b.recvMessage(0.001);
    }
    return true;
}

TEST(ConnectClient, ConnectsAndSendsTheJoinWithTheName) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        Listener server;
        ChessClient client(nullptr, "Player 1", nullptr, nullptr, nullptr, nullptr);
        connectClient(client, host, server.port);
        // Accepting after connectClient has returned works on a single thread: the system
        // completes the connection for a listening socket and holds the sent bytes until they are
        // read.
        Peer peer(server.acceptOne());
        const Frame join = peer.read();
        EXPECT_EQ(join.type, CH_JOIN) << host;
        EXPECT_EQ(std::string(join.payload.begin(), join.payload.end()), "Player 1");
        const Frame hello = peer.read();
        EXPECT_EQ(hello.type, CH_HELLO) << "right after the join: this client speaks every message";
        // The low four bits of the last byte are set, 1 + 2 + 4 + 8 = 15, one for each feature
        // named at the end of the line.
        const std::vector<unsigned char> everyFeature = {0, 0, 0, 0xf};  // whole game, public, rules, clock
        EXPECT_EQ(std::vector<unsigned char>(hello.payload.begin(), hello.payload.end()), everyFeature);
        EXPECT_EQ(client.awaitingJoin, 1);
        EXPECT_EQ(client.joined, 0);
        client.sock.close();
    }
}

TEST(ConnectClient, AFailedConnectionSendsNoJoin) {
    ChessClient client(nullptr, "Player 1", nullptr, nullptr, nullptr, nullptr);
    connectClient(client, "127.0.0.1", freePort());
    // connectBoth relies on this: awaitingJoin staying 0 is how it knows that a connection failed
    // and has to be tried again.
    EXPECT_EQ(client.awaitingJoin, 0);
    EXPECT_EQ(client.joined, 0);
    client.sock.close();
}

// Connects both clients to the server, retrying while it is not listening yet.
void connectBoth(const ChessServer& server, ChessClient (&clients)[2]) {
    for (ChessClient& c : clients) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Each client has its own three seconds. Running out of time is not reported here; the
        // caller's wait for both clients to join then fails instead.
        while (!c.awaitingJoin && std::chrono::steady_clock::now() < end) {
            connectClient(c, "127.0.0.1", server.port);
            if (!c.awaitingJoin) {  // the server is not listening yet
                c.sock.close();
                c.sock = Socket();
            }
        }
    }
}

TEST(ConnectClient, TwoClientsJoinARealServerAndFollowAMove) {
    ChessServer server;
    server.port = freePort();
    ASSERT_TRUE(server.start());
    Board board;
    // A zeroed board differs from the opening position, so the later wait for that position can
    // succeed only once the server's messages have filled the board.
    std::memset(board, 0, sizeof board);
    ChessClient clients[2] = {ChessClient(&board, "Player 1", nullptr, nullptr, nullptr, nullptr),
                              ChessClient(nullptr, "Player 2", nullptr, nullptr, nullptr, nullptr)};
    connectBoth(server, clients);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return clients[0].joined && clients[1].joined; }));
    EXPECT_STREQ(clients[0].opponentName, "Player 2");
    EXPECT_NE(clients[0].team, clients[1].team);
    const char* start = "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return boardToText(board) == start; }));

    // The test does not assume which client gets which team, so the one to move first is picked by
    // its team.
    ChessClient& white = clients[0].team == WHITE ? clients[0] : clients[1];
    // The bytes are from row, from column, to row, to column. Row 0 is Black's back rank, so this
    // takes the king's pawn from row 6 to row 4, as the board text below shows.
    const unsigned char m[4] = {6, 4, 4, 4};
    sendMessage(white.sock, CH_MOVE, m, 4);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return clients[0].turn == BLACK && clients[1].turn == BLACK; }));
    EXPECT_EQ(boardToText(board), "rnbqkbnr pppppppp ........ ........ ....P... ........ PPPP.PPP RNBQKBNR");
    EXPECT_EQ(clients[0].animating, 1);
    EXPECT_EQ(clients[1].animating, 0) << "the client without a board ignores moves";

    clients[1].sock.close();
    pollUntil(clients[0], clients[1], [&] { return clients[0].sock.fd < 0; });
    EXPECT_EQ(clients[0].sock.fd, -1) << "CH_QUIT closed the other client";
    // The thread is told to stop before the join, since pthread_join waits until it has ended. The
    // server is a local object and must outlive its thread.
    server.stop();
    pthread_join(server.thread, nullptr);
}

const char* const START = "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";

// Our clients announce that they speak every message, so the server tells
// them the result and relays the rematch.
TEST(ConnectClient, TwoClientsFinishByResignationAndPlayARematchWithTheTeamsSwapped) {
    ChessServer server;
    server.port = freePort();
    ASSERT_TRUE(server.start());
    Board boards[2];
    std::memset(boards, 0, sizeof boards);
    ChessClient clients[2] = {ChessClient(&boards[0], "Player 1", nullptr, nullptr, nullptr, nullptr),
                              ChessClient(&boards[1], "Player 2", nullptr, nullptr, nullptr, nullptr)};
    connectBoth(server, clients);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] {
        return boardToText(boards[0]) == START && boardToText(boards[1]) == START;
    }));
    const Team firstTeams[2] = {clients[0].team, clients[1].team};
    // These references stay with the client objects, not with the teams. After the rematch swaps
    // the teams, black names the client that plays White.
    ChessClient& white = clients[0].team == WHITE ? clients[0] : clients[1];
    ChessClient& black = clients[0].team == WHITE ? clients[1] : clients[0];
    const unsigned char m[4] = {6, 4, 4, 4};
    sendMessage(white.sock, CH_MOVE, m, 4);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return black.turn == BLACK; }));
    sendMessage(black.sock, CH_RESIGN, nullptr, 0);
    // resultOutcome is -1 while there is no result, so a value of 0 or more on both sides means
    // the result has reached both.
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return white.resultOutcome >= 0 && black.resultOutcome >= 0; }));
    for (const ChessClient& c : clients) {
        EXPECT_EQ(c.gameOver, 1);
        EXPECT_EQ(c.resultOutcome, OUTCOME_WHITE_WON);
        EXPECT_EQ(c.resultEnding, ENDING_RESIGNATION);
    }

    sendMessage(white.sock, CH_REMATCH, nullptr, 0);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return black.rematchOffered == 1; }));
    // The new game's opening ends with its first change of turn.
    const int turnChangesBefore[2] = {clients[0].turnChanges, clients[1].turnChanges};
    // The first CH_REMATCH reached the opponent as an offer; this one from the other side accepts
    // it and starts the new game.
    sendMessage(black.sock, CH_REMATCH, nullptr, 0);
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] {
        return clients[0].team != firstTeams[0] && clients[1].team != firstTeams[1] &&
               boardToText(boards[0]) == START && boardToText(boards[1]) == START &&
               clients[0].turnChanges > turnChangesBefore[0] && clients[1].turnChanges > turnChangesBefore[1];
    }));
    for (const ChessClient& c : clients) {
        EXPECT_EQ(c.joined, 1);
        EXPECT_EQ(c.gameOver, 0);
        EXPECT_EQ(c.resultOutcome, -1);
        EXPECT_EQ(c.rematchOffered, 0);
        EXPECT_EQ(c.turn, WHITE);
    }
    // The old black opens the new game.
    sendMessage(black.sock, CH_MOVE, m, 4);
    // Both clients were just seen with White to move, so this wait cannot be met by a turn left
    // over from the first game.
    ASSERT_TRUE(pollUntil(clients[0], clients[1], [&] { return clients[0].turn == BLACK && clients[1].turn == BLACK; }));
    EXPECT_EQ(boardToText(boards[0]), "rnbqkbnr pppppppp ........ ........ ....P... ........ PPPP.PPP RNBQKBNR");

    clients[1].sock.close();
    pollUntil(clients[0], clients[1], [&] { return clients[0].sock.fd < 0; });
    server.stop();
    pthread_join(server.thread, nullptr);
}

}  // namespace
