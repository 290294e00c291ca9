/*
 * Drives a server over loopback with raw frames and compares what each seat gets back. Each test
 * starts its own RunningServer, and those that play a game seat two players and then read each
 * stream frame by frame, so a missing, extra or misplaced frame makes a later read fail. Either
 * seat may be white, so tests that depend on the teams go through Game. The first tests cover
 * joins, moves, chat and the clock. The later ones send malformed, half-finished or never-read
 * traffic and check who loses the connection and whether the server's thread ends.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "chess/rules.h"
#include "net/socket.h"
#include "tests/net/server_fixture.h"

namespace {

TEST(Server, JoinSendsRepliesBoardFirstTurnAndClockToBothSeats) {
    RunningServer s;
    // Joined by hand and not through startGame, which reads past the opening frames that are
    // compared here.
    Peer seat[2] = {s.join("alice"), s.join("bob")};
    const std::string names[2] = {"alice", "bob"};
    Board initial;
    initBoard(initial);
    Bytes board(192);
    encodeBoard(initial, board.data());
    std::string teams[2];
    for (int i = 0; i < 2; ++i) {
        const Frame reply = seat[i].read();
        ASSERT_EQ(reply.type, CH_JOIN);
        const std::string text(reply.payload.begin(), reply.payload.end());
        // Both team names have five letters and a space follows, hence 6: "white bob" has 3 + 6 =
        // 9 characters.
        ASSERT_EQ(text.size(), names[1 - i].size() + 6);
        teams[i] = text.substr(0, 5);
        EXPECT_EQ(text.substr(5), " " + names[1 - i]);
        expectFrame(seat[i], CH_BOARD, board, "board");
        expectFrame(seat[i], CH_CHANGE_TURN, {WHITE}, "first turn");
        expectFrame(seat[i], CH_TIME_REMAINING, doubleBytes(60.0), "clock");
    }
    // Which seat is white is left open. The test asks only for a known team, and for a different
    // one on each seat.
    EXPECT_TRUE(teams[0] == "white" || teams[0] == "black");
    EXPECT_NE(teams[0], teams[1]);
}

// A name is cleaned at join: control characters and broken UTF-8 become '?'.
TEST(Server, NamesAreCleanedAtJoin) {
    RunningServer s;
    // The newline, the tab and the byte ff, which cannot occur in UTF-8, each become one '?'. The
    // two bytes c3 b6 are a whole character and pass unchanged.
    Peer seat[2] = {s.join("al\nice\t\xff"), s.join("bj\xc3\xb6rn")};
    // Listed crosswise, because each seat is told the other player's name.
    const std::string shown[2] = {"bj\xc3\xb6rn", "al?ice??"};
    for (int i = 0; i < 2; ++i) {
        const Frame reply = seat[i].read();
        ASSERT_EQ(reply.type, CH_JOIN);
        // Position 6 is just behind the five-letter team and the space.
        EXPECT_EQ(std::string(reply.payload.begin(), reply.payload.end()).substr(6), shown[i]);
    }
}

TEST(Server, ValidMovesAreAnsweredToTheAskerInGeneratorOrder) {
    RunningServer s;
    Game g = s.startGame();
    struct Case {
        int row, col;
        Bytes reply;
    };
    // A reply is a flat list of row and column pairs, so {5, 4, 4, 4} means the squares 5,4 and
    // 4,4. The bytes are compared in order, so a generator that lists the same squares differently
    // fails here.
    const Case cases[] = {
        {6, 4, {5, 4, 4, 4}},  // white pawn: one and two steps
        {0, 1, {2, 2, 2, 0}},  // black knight
        {3, 3, {}},            // empty square
        {0, 0, {}},            // boxed-in rook
    };
    // Both seats ask about both colours' pieces while white is on turn, and get the same answers:
    // neither the asker's team nor the turn matters for this request.
    for (int asker = 0; asker < 2; ++asker) {
        for (const Case& c : cases) {
            ASSERT_TRUE(g.seat[asker].send(frame(CH_VALID_MOVES, {uint8_t(c.row), uint8_t(c.col)})));
            expectFrame(g.seat[asker], CH_VALID_MOVES, c.reply, "square " + std::to_string(c.row) + "," + std::to_string(c.col));
        }
        EXPECT_TRUE(g.seat[1 - asker].quiet(0.05));
    }
}

TEST(Server, ValidMovesForASquareOffTheBoardAreAnEmptyList) {
    RunningServer s;
    Game g = s.startGame();
    // One past the last row, one past the last column, and the largest byte, which would turn into
    // -1 if it were read as signed.
    for (const Bytes& square : {Bytes{8, 0}, Bytes{0, 8}, Bytes{255, 255}}) {
        ASSERT_TRUE(g.seat[0].send(frame(CH_VALID_MOVES, square)));
        expectFrame(g.seat[0], CH_VALID_MOVES, {}, "square " + std::to_string(square[0]) + "," + std::to_string(square[1]));
    }
    // A square off the board has the right length, so it does not cost the sender the connection
    // as a wrong length does.
    expectPingEcho(g.seat[0]);
}

TEST(Server, RefusedMovesAreAnsweredWithZeroAndChangeNothing) {
    RunningServer s;
    Game g = s.startGame();
    const std::string white = g.white == 0 ? "alice" : "bob", black = g.white == 0 ? "bob" : "alice";
    struct Case {
        bool byWhite;
        Bytes m;
        const char* why;
        std::string line;  // what the server logs
    };
    // All cases share one game, which works because a refused move leaves white on turn. The first
    // is a good black move that fails only because of the turn, and the second sends the same
    // squares from white and fails on the owner of the piece.
    const Case cases[] = {
        {false, move(1, 4, 3, 4), "not black's turn", "you dirty bastard " + black + "...its not your turn"},
        {true, move(1, 4, 3, 4), "a black pawn moved by white", white + " has no piece on 1 4, move refused"},
        {true, move(0, 1, 2, 2), "a black knight moved by white", white + " has no piece on 0 1, move refused"},
        {true, move(6, 4, 3, 4), "three steps", "invalid move!"},
        {true, move(4, 4, 3, 4), "empty source", white + " has no piece on 4 4, move refused"},
        {true, move(9, 0, 0, 0), "off the board", "move 9 0 0 0 out of range, refused"},
        {true, move(6, 4, 6, 4), "no move at all", "invalid move!"},
    };
    for (const Case& c : cases) {
        Peer& mover = c.byWhite ? g.whitePeer() : g.blackPeer();
        Peer& other = c.byWhite ? g.blackPeer() : g.whitePeer();
        // The reply is read inside the capture, so the line printed before it is already in the
        // log.
        const std::string log = logOf([&] {
            ASSERT_TRUE(mover.send(frame(CH_MOVE, c.m)));
            expectFrame(mover, CH_MOVE, {0}, c.why);
        });
        expectLine(log, c.line, c.why);
        EXPECT_TRUE(other.quiet(0.05)) << c.why;
    }
    // The board is unchanged: white's pawn still has both steps.
    ASSERT_TRUE(g.whitePeer().send(frame(CH_VALID_MOVES, {6, 4})));
    // Rows 5 and 4 are both still offered to the pawn on 6,4, so none of the refused moves was
    // partly carried out.
    expectFrame(g.whitePeer(), CH_VALID_MOVES, {5, 4, 4, 4}, "pawn moves");
}

TEST(Server, AppliedMoveIsAnnouncedToBothSeatsInOrder) {
    RunningServer s;
    Game g = s.startGame();
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, move(6, 4, 4, 4))));
    expectApplied(g, g.white, move(6, 4, 4, 4), BLACK);
    // Black's move being accepted shows that the turn really passed and was not only announced.
    ASSERT_TRUE(g.blackPeer().send(frame(CH_MOVE, move(1, 4, 3, 4))));
    expectApplied(g, 1 - g.white, move(1, 4, 3, 4), WHITE);
}

TEST(Server, AMatingMoveEndsWithCheckmateAndLaterMovesAreRefused) {
    RunningServer s;
    Game g = s.startGame();
    const int w = g.white, b = 1 - g.white;
    const struct {
        int seat;
        Bytes m;
        Team next;
    } moves[] = {
        {w, move(6, 5, 5, 5), BLACK},
        {b, move(1, 4, 3, 4), WHITE},
        {w, move(6, 6, 4, 6), BLACK},
    };
    for (const auto& step : moves) {
        ASSERT_TRUE(g.seat[step.seat].send(frame(CH_MOVE, step.m)));
        expectApplied(g, step.seat, step.m, step.next);
    }
    const std::string log = logOf([&] {
        ASSERT_TRUE(g.seat[b].send(frame(CH_MOVE, move(0, 3, 4, 7))));
        // The mating move is announced like any other, with white named as next and a full clock,
        // and only then comes the reason. Neither seat said hello, so no CH_RESULT follows.
        expectApplied(g, b, move(0, 3, 4, 7), WHITE, CH_CHECKMATE);
    });
    expectLine(log, "GAME IS OVER", "mate");

    ASSERT_TRUE(g.seat[w].send(frame(CH_MOVE, move(6, 0, 5, 0))));
    expectFrame(g.seat[w], CH_MOVE, {0}, "move after mate");
    expectPingEcho(g.seat[b]);  // the connections stay open
}

TEST(Server, ChatIsRelayedUnchangedToTheOtherSeatOnly) {
    RunningServer s;
    Game g = s.startGame();
    // An empty text is relayed as an empty frame and not dropped. 1023 bytes are the longest text
    // that passes whole.
    const std::string texts[] = {"hello there", "", std::string(1023, 'x')};
    for (const std::string& t : texts) {
        ASSERT_TRUE(g.seat[1].send(frame(CH_TEXT, bytesOf(t))));
        expectFrame(g.seat[0], CH_TEXT, bytesOf(t), "text of " + std::to_string(t.size()));
        EXPECT_TRUE(g.seat[1].quiet(0.05));
    }
}

TEST(Server, OversizeTextAndPingAreCutAndTheStreamStaysInStep) {
    RunningServer s;
    Game g = s.startGame();
    Bytes longText(1500);
    // The bytes run through the alphabet, so a relay that kept the wrong part of the text would
    // not match.
    for (size_t i = 0; i < longText.size(); ++i) longText[i] = uint8_t('a' + i % 26);
    ASSERT_TRUE(g.seat[0].send(frame(CH_TEXT, longText)));
    // Of 1500 bytes 1023 are relayed. The server has to read the other 477 as well, or it would
    // take them for the header of the next message.
    expectFrame(g.seat[1], CH_TEXT, Bytes(longText.begin(), longText.begin() + 1023), "cut text");

    Bytes longPing(2000, 7);
    ASSERT_TRUE(g.seat[0].send(frame(CH_PING, longPing)));
    // The limit for a ping is 1024, one more than for a text, so 976 of these 2000 bytes are
    // dropped.
    expectFrame(g.seat[0], CH_PING, Bytes(1024, 7), "cut ping");
    expectPingEcho(g.seat[0]);
}

TEST(Server, ClockRequestAnswersTheTimeLeftInTheTurn) {
    RunningServer s;
    Game g = s.startGame();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(g.seat[i].send(frame(CH_TIME_REMAINING)));
        const Frame f = g.seat[i].read();
        ASSERT_EQ(f.type, CH_TIME_REMAINING);
        ASSERT_EQ(f.payload.size(), 8u);
        const double left = decodeDouble(f.payload.data());
        // Five seconds of slack for a slow machine. The upper bound is the full turn time and may
        // be met exactly.
        EXPECT_GT(left, 55.0);
        EXPECT_LE(left, 60.0);
    }
}

// The game cannot go on without the dropped side, so it ends as if that
// player had left; the sender on turn and the one waiting are treated alike.
TEST(Server, RequestsWithWrongLengthsDropTheSenderAndEndTheGameWithQuit) {
    // The stated length and the bytes sent agree in each entry, so nothing is left half-read: the
    // server has to object to the length itself, which no message of that type may have.
    const Bytes bad[] = {
        frameWithLength(CH_VALID_MOVES, 3, {1, 1, 1}),
        frameWithLength(CH_MOVE, 2, {6, 4}),
        frameWithLength(CH_TIME_REMAINING, 1, {0}),
        frameWithLength(CH_HELLO, 1, {0}),
        frameWithLength(CH_RESIGN, 2, {0, 0}),
        frameWithLength(CH_DRAW_OFFER, 1, {1}),
        frameWithLength(CH_REMATCH, 1, {1}),
        frameWithLength(CH_TAKEBACK, 4, {6, 4, 4, 4}),
    };
    for (const Bytes& request : bad) {
        for (bool senderOnTurn : {true, false}) {
            SCOPED_TRACE(std::to_string(request[3]) + (senderOnTurn ? " from white" : " from black"));
            // Each of the 8 requests from each of the 2 senders ends its game, so each needs a new
            // server.
            RunningServer s;
            Game g = s.startGame();
            Peer& sender = senderOnTurn ? g.whitePeer() : g.blackPeer();
            Peer& other = senderOnTurn ? g.blackPeer() : g.whitePeer();
            ASSERT_TRUE(sender.send(request));
            EXPECT_TRUE(sender.closedWithin(2.0));
            expectFrame(other, CH_QUIT, {}, "quit to the other");
            EXPECT_TRUE(other.closedWithin(2.0));
            EXPECT_TRUE(s.endsWithin(3.0));
        }
    }
}

TEST(Server, LostConnectionOrQuitSendsQuitToTheOtherAndEndsTheGame) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "hang up");
        RunningServer s;
        Game g = s.startGame();
        if (quit) {
            ASSERT_TRUE(g.seat[1].send(frame(CH_QUIT)));
        } else {
            g.seat[1].hangUp();
        }
        expectFrame(g.seat[0], CH_QUIT, {}, "quit to the other");
        EXPECT_TRUE(g.seat[0].closedWithin(2.0));
        // Only a quitting player still has an open connection that the server must close. After a
        // hang-up that end is already gone.
        if (quit) {
            EXPECT_TRUE(g.seat[1].closedWithin(2.0));
        }
        EXPECT_TRUE(s.endsWithin(3.0));
    }
}

TEST(Server, APlayerWhoLeftBeforeTheGameStartedGivesUpTheSeat) {
    RunningServer s;
    {
        Peer early = s.join("early");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // seated by now
    }
    // The block's end closes the connection, and this pause lets the server notice it before bob
    // joins. If the seat were still held, bob and carol could not both be seated.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Game g = s.startGame("bob", "carol");
    for (int i = 0; i < 2; ++i) expectPingEcho(g.seat[i]);
    ASSERT_TRUE(g.seat[0].send(frame(CH_TEXT, bytesOf("hi"))));
    expectFrame(g.seat[1], CH_TEXT, bytesOf("hi"), "chat between the seated players");
}

TEST(Server, JoinsOfTheWrongKindAreRefusedAndTheirConnectionsClosed) {
    RunningServer s;
    // The name is one byte over the limit of 64, the first message is no join, the length is
    // negative, or the name is empty.
    const Bytes refused[] = {
        frame(CH_JOIN, Bytes(65, 'n')),
        frame(CH_TEXT, bytesOf("hi")),
        frameWithLength(CH_JOIN, -1),
        frame(CH_JOIN),  // an empty name with nothing after it
    };
    // The peers stay in the vector so that their ends remain open. A close seen below can then
    // only be the server's.
    std::vector<Peer> peers;
    for (const Bytes& join : refused) {
        peers.push_back(s.connectPeer());
        ASSERT_TRUE(peers.back().send(join));
    }
    for (size_t k = 0; k < peers.size(); ++k) EXPECT_TRUE(peers[k].closedWithin(2.5)) << "join " << k;

    const std::string longest(64, 'L');
    Game g = s.startGame(longest, "bob");
    // Refused joins left both seats free: the 64-character name was seated.
    expectPingEcho(g.seat[0]);
    ASSERT_TRUE(g.seat[0].send(frame(CH_TEXT, bytesOf("hi"))));
    expectFrame(g.seat[1], CH_TEXT, bytesOf("hi"), "chat between the seated players");
}

TEST(Server, SilentAndStalledConnectionsDoNotKeepPlayersFromTheirSeats) {
    RunningServer s;
    std::vector<Peer> silent;
    for (int k = 0; k < 20; ++k) silent.push_back(s.connectPeer());
    // Three bytes do not make up a header, and the next peer promises a name of ten bytes and
    // sends three. A server that waited for either would never reach the two real joins.
    Peer partialHeader = s.connectPeer();
    ASSERT_TRUE(partialHeader.send({0, 0, 0}));
    Peer partialName = s.connectPeer();
    ASSERT_TRUE(partialName.send(frameWithLength(CH_JOIN, 10, bytesOf("abc"))));

    Game g = s.startGame();
    expectPingEcho(g.seat[0]);
    expectPingEcho(g.seat[1]);
    // Connections that never joined are not kept once the game runs.
    EXPECT_TRUE(partialHeader.closedWithin(2.0));
    EXPECT_TRUE(partialName.closedWithin(2.0));
    for (Peer& p : silent) EXPECT_TRUE(p.closedWithin(2.0));
}

TEST(Server, AJoinStalledHalfwayIsDroppedWithinTheStallLimit) {
    RunningServer s;
    Peer stalled = s.connectPeer();
    // Seven of the ten promised bytes never come. No second player joins, so the limit has to work
    // while no game is running.
    ASSERT_TRUE(stalled.send(frameWithLength(CH_JOIN, 10, bytesOf("abc"))));
    EXPECT_TRUE(stalled.closedWithin(STALL_SECONDS + 2.0));
}

TEST(Server, APlayerStalledInsideAMessageEndsTheGameWithQuit) {
    RunningServer s;
    Game g = s.startGame();
    // Five bytes end inside the header, so the server cannot yet know how long the message is
    // going to be.
    ASSERT_TRUE(g.seat[0].send({0, 0, 0, 8, 0}));
    const Frame f = g.seat[1].read(STALL_SECONDS + 2.0);
    EXPECT_EQ(f.type, CH_QUIT);
    EXPECT_TRUE(s.endsWithin(2.0));
}

TEST(Server, UnknownAndRandomFramesAreSkippedAndTheGameGoesOn) {
    RunningServer s;
    Game g = s.startGame();
    // A fixed seed gives the same sequence of frames on each run, so a failure can be repeated.
    std::mt19937 rng(4);
    // Every type the server does not take from a player; the requests beyond
    // CH_QUIT have no payload and drop a sender that gives them one.
    const int harmless[] = {CH_JOIN, CH_CHANGE_TURN, CH_BOARD, CH_BOARD_CHANGED, CH_GAME_OVER,
                            LAST_MESSAGE_TYPE + 1, 99, -1, 0x7FFFFFFF, CH_TEXT, CH_PING};
    int texts = 0;
    for (int k = 0; k < 200; ++k) {
        const int type = harmless[rng() % (sizeof harmless / sizeof harmless[0])];
        // Up to 2999 bytes, so both short payloads and ones beyond the limits of 1023 and 1024
        // occur.
        Bytes payload(rng() % 3000);
        for (uint8_t& b : payload) b = uint8_t(rng());
        ASSERT_TRUE(g.seat[0].send(frame(type, payload)));
        // Text and ping are the two types here that cause an answer. It is read at once, so the
        // next frame expected on that seat is not mistaken for it.
        if (type == CH_TEXT) {
            const size_t kept = payload.size() < 1023 ? payload.size() : 1023;
            expectFrame(g.seat[1], CH_TEXT, Bytes(payload.begin(), payload.begin() + long(kept)), "relayed");
            ++texts;
        } else if (type == CH_PING) {
            const size_t kept = payload.size() < 1024 ? payload.size() : 1024;
            expectFrame(g.seat[0], CH_PING, Bytes(payload.begin(), payload.begin() + long(kept)), "echo");
        }
    }
    // Guards the test itself: without one text among the 200 frames, the relay between random
    // frames would not have been tried.
    EXPECT_GT(texts, 0);
    ASSERT_TRUE(g.seat[0].send(frameWithLength(CH_TEXT, -5)));  // a negative length is ignored
    expectPingEcho(g.seat[0]);
    ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, move(6, 4, 4, 4))));
    expectApplied(g, g.white, move(6, 4, 4, 4), BLACK);
}

// Fills seat's connection until the server blocks writing its echoes to it:
// pings whose echoes are never read, until nothing more can be written for
// half a second.
void floodUntilTheServerBlocks(const Peer& seat) {
    // Unread echoes fill the buffers towards this seat until the server's write blocks. It then
    // stops reading, so the pings fill the other direction until nothing more can be written here.
    const Bytes ping = frame(CH_PING, Bytes(1024, 1));
    size_t offset = 0;
    for (int idle = 0, k = 0; idle < 50 && k < 400000; ++k) {
        // MSG_DONTWAIT gives EAGAIN where a plain send would block this thread too, and
        // MSG_NOSIGNAL keeps a closed connection from killing the test with SIGPIPE.
        const ssize_t n = send(seat.fd(), ping.data() + offset, ping.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            // A send may take only part of a ping. The next one goes on from there, and the
            // remainder brings the offset back to 0 at the end, so the stream stays a row of whole
            // pings.
            offset = (offset + size_t(n)) % ping.size();
            idle = 0;
        } else if (n < 0 && errno == EAGAIN) {
            // Only refusals in a row count: 50 pauses of 10 ms make the half second, and a single
            // byte accepted starts the count again.
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            break;
        }
    }
}

TEST(Server, APlayerThatNeverReadsCannotStallTheServer) {
    RunningServer s;
    Game g = s.startGame();
    floodUntilTheServerBlocks(g.seat[0]);
    const Frame f = g.seat[1].read(2 * STALL_SECONDS + 4.0);  // one blocked write, then slack
    // The seat that kept reading is told that the game is over, so the blocked write is given up
    // and not waited for.
    EXPECT_EQ(f.type, CH_QUIT);
    EXPECT_TRUE(s.endsWithin(2.0));
}

// While the server is stuck writing to one seat it reads nothing from the
// other, so a message of the other seat that arrived meanwhile is not a stall
// of that seat. The seat whose write blocked is the one that ends the game,
// and when its write completes in time the game goes on.
TEST(Server, ABlockedWriteIsBlamedOnTheSeatThatStoppedReading) {
    for (bool readsAgain : {false, true}) {
        SCOPED_TRACE(readsAgain ? "the blocked seat reads again" : "the blocked seat never reads");
        RunningServer s;
        Game g = s.startGame();
        const Bytes stamp = doubleBytes(4.5);
        const Bytes ping = frame(CH_PING, stamp);
        // Seat 1 starts a message and finishes it only while the server is blocked.
        ASSERT_TRUE(g.seat[1].send(Bytes(ping.begin(), ping.begin() + 3)));
        // Half a second is left before seat 1's unfinished message would count as stalled. The
        // flood needs at least that long to see that nothing moves, so the limit passes while the
        // server is stuck.
        std::this_thread::sleep_for(std::chrono::milliseconds(STALL_SECONDS * 1000 - 500));
        floodUntilTheServerBlocks(g.seat[0]);
        ASSERT_TRUE(g.seat[1].send(Bytes(ping.begin() + 3, ping.end())));
        std::thread reader;
        if (readsAgain) {
            // The thread uses g by reference, so it has to be joined before this round's game is
            // destroyed.
            reader = std::thread([&g] {
                uint8_t buf[65536];
                while (recv(g.seat[0].fd(), buf, sizeof buf, 0) > 0) {}
            });
        }
        Frame f = g.seat[1].read(2 * STALL_SECONDS + 4.0);  // one blocked write, then slack
        // The kernel may still take some of the blocked write now and then,
        // so the write can outlast seat 1's message, which is then answered.
        if (!readsAgain && f.type == CH_PING) f = g.seat[1].read(2 * STALL_SECONDS + 4.0);
        if (readsAgain) {
            // These checks do not leave the test when they fail. An early return would destroy a
            // thread that was not joined, and that ends the whole process.
            EXPECT_EQ(f.type, CH_PING);
            EXPECT_EQ(f.payload, stamp);
            // The reader sits in recv until the stream ends, so without this the join would wait
            // as long as the server keeps the connection.
            shutdown(g.seat[0].fd(), SHUT_RDWR);  // ends the reader
            reader.join();
        } else {
            EXPECT_EQ(f.type, CH_QUIT);
            EXPECT_TRUE(s.endsWithin(2.0));
        }
    }
}

}  // namespace
