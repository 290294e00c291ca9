// The messages beyond CH_QUIT through a real server: every end of a game with
// its result, resignation, draw offers, rematches, take-back, and a player
// that speaks only the basic messages playing beside one that speaks them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/rules.h"
#include "net/socket.h"
#include "tests/net/server_fixture.h"

namespace {

using Moves = std::vector<const char*>;

// A move as a player writes it, "e2e4": files a to h are columns 0 to 7, and
// rank 8 is row 0, BLACK's back row.
Bytes mv(const char* text) { return move('8' - text[1], text[0] - 'a', '8' - text[3], text[2] - 'a'); }

// White's f and g pawns open the diagonal to the king and black's queen mates on h4. The fourth
// ply is black's, so black wins.
const Moves FOOLS_MATE = {"f2f3", "e7e5", "g2g4", "d8h4"};
// The shortest known stalemate, with every piece of black's still on the board.
const Moves STALEMATE = {"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6",
                         "c7d7", "e8f7", "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"};
// Both kings' knights out and back twice: the opening position for the third time.
const Moves KNIGHTS_TWICE = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};

// Depends on g.white, so a test in which the teams change has to update that field before it calls
// this or any helper built on it.
int seatOf(const Game& g, Team team) { return team == WHITE ? g.white : 1 - g.white; }

// Holds only for games started with alice in seat 0 and bob in seat 1. A rematch swaps the teams
// and not the seats, so it stays right there once g.white is updated.
std::string nameOf(const Game& g, Team team) { return seatOf(g, team) == 0 ? "alice" : "bob"; }

// Plays the moves from `side` on, each answered and announced; returns the side then on turn.
Team play(Game& g, const Moves& moves, Team side = WHITE) {
    // Each move's frames are read from both seats before the next move is sent. A move that ends
    // the game leaves CH_GAME_OVER unread, because no reason is passed to expectApplied, and
    // expectEnd has to take it. Three plies from WHITE return BLACK.
    for (const char* m : moves) {
        const int seat = seatOf(g, side);
        EXPECT_TRUE(g.seat[seat].send(frame(CH_MOVE, mv(m))));
        expectApplied(g, seat, mv(m), opponentOf(side));
        side = opponentOf(side);
    }
    return side;
}

// The request carries no payload. A failed ASSERT leaves only this function, so the calling test
// runs on and fails at its next read.
void request(const Game& g, Team from, int type) { ASSERT_TRUE(g.seat[seatOf(g, from)].send(frame(type))); }

// CH_GAME_OVER with the reason to both seats, then CH_RESULT to each that said hello.
void expectEnd(Game& g, Speaking speaking, int reason, GameOutcome outcome, GameEnding ending) {
    // Within one seat's stream the reason must come before the result. The order between the two
    // seats is not checked, since they are separate connections.
    for (int i = 0; i < 2; ++i) expectFrame(g.seat[i], CH_GAME_OVER, {uint8_t(reason)}, "game over");
    for (int i = 0; i < 2; ++i) {
        if (speaks(speaking, i))
            expectFrame(g.seat[i], CH_RESULT, {uint8_t(outcome), uint8_t(ending)}, "result");
        else
            EXPECT_TRUE(g.seat[i].quiet(0.1)) << "seat " << i << " speaks only the basic messages";
    }
}

// Both seats are served and nothing else is waiting for them.
void expectGameGoesOn(const Game& g) {
    // A stray frame sent earlier would be read in place of the echo and fail the comparison.
    for (const Peer& p : g.seat) expectPingEcho(p);
}

// Replays the moves on a local board and encodes it the way a CH_BOARD payload is laid out, so no
// expected bytes are written by hand. An empty list gives the opening position.
Bytes boardAfter(const Moves& moves) {
    Board board;
    initBoard(board);
    for (const char* m : moves) {
        const Bytes b = mv(m);
        // The four bytes are from-row, from-column, to-row and to-column. movePiece must report 1
        // for each, so a mistyped move in a list shows here and not as a puzzling board
        // difference.
        EXPECT_EQ(movePiece(board, b[0], b[1], b[2], b[3]), 1) << m;
    }
    Bytes out(BOARD_PAYLOAD_SIZE);
    encodeBoard(board, out.data());
    return out;
}

// The position before the last move, with its mover on turn, to every seat;
// CH_TAKEBACK first to each that said hello.
void expectTakenBack(Game& g, Speaking speaking, const Moves& movesLeft, Team onTurn) {
    // The clock frame must show 60.0 again: the player who gets the turn back has the whole turn
    // time, not what was left of it.
    for (int i = 0; i < 2; ++i) {
        const std::string seat = "seat " + std::to_string(i);
        if (speaks(speaking, i)) expectFrame(g.seat[i], CH_TAKEBACK, {}, seat + " take-back");
        expectFrame(g.seat[i], CH_BOARD, boardAfter(movesLeft), seat + " board");
        expectFrame(g.seat[i], CH_CHANGE_TURN, {uint8_t(onTurn)}, seat + " turn");
        expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(60.0), seat + " clock");
    }
}

// n may not exceed the size of the list, or the range would run past its end.
Moves firstOf(const Moves& moves, size_t n) { return Moves(moves.begin(), moves.begin() + long(n)); }

TEST(ServerEndings, EveryEndOnTheBoardIsGameOverThenTheResult) {
    struct Case {
        const char* name;
        Moves moves;
        int reason;
        GameOutcome outcome;
        GameEnding ending;
        std::string line;
    };
    // The reason is the byte in CH_GAME_OVER, while outcome and ending are the two bytes of
    // CH_RESULT. The last field is the line the server must print for that end.
    const Case cases[] = {
        {"checkmate", FOOLS_MATE, CH_CHECKMATE, OUTCOME_BLACK_WON, ENDING_CHECKMATE, "result: black won by checkmate"},
        {"stalemate", STALEMATE, CH_STALEMATE, OUTCOME_DRAWN, ENDING_STALEMATE, "result: drawn by stalemate"},
        {"repetition", KNIGHTS_TWICE, CH_DRAW, OUTCOME_DRAWN, ENDING_REPETITION, "draw by threefold repetition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningServer s;
        Game g = s.startGame("alice", "bob", Speaking::BOTH);
        // All but the final ply is played outside the capture, so the log holds only what the
        // ending move printed. For the mate that leaves black on turn after three plies, for the
        // stalemate white after eighteen.
        const Team last = play(g, firstOf(c.moves, c.moves.size() - 1));
        const std::string log = logOf([&] {
            play(g, {c.moves.back()}, last);
            expectEnd(g, Speaking::BOTH, c.reason, c.outcome, c.ending);
        });
        expectLine(log, "GAME IS OVER", c.name);
        expectLine(log, c.line, c.name);
        expectGameGoesOn(g);
    }
}

TEST(ServerEndings, WithoutAutomaticDrawsARepeatedPositionPlaysOn) {
    // The option is set through the callback because the server's thread is already running once
    // the constructor returns.
    RunningServer s([](ChessServer& server) { server.automaticDraws = false; });
    Game g = s.startGame("alice", "bob", Speaking::BOTH);
    play(g, KNIGHTS_TWICE);
    expectGameGoesOn(g);
    // The echo alone shows that no end was announced. A ninth ply that is applied shows that the
    // server still takes moves.
    play(g, {"g1f3"});
    expectGameGoesOn(g);
}

// Whoever is on turn, the resigner's opponent wins; the players can still
// talk afterwards.
TEST(ServerResign, TheResignersOpponentWinsAndTheConnectionsStayOpen) {
    struct Case {
        Moves before;
        Team resigner;
        GameOutcome outcome;
    };
    // White resigns on its own turn, then while black is on turn, then black resigns on its own
    // turn. The outcome follows the resigner alone.
    const Case cases[] = {
        {{}, WHITE, OUTCOME_BLACK_WON},
        {{"e2e4"}, WHITE, OUTCOME_BLACK_WON},
        {{"e2e4"}, BLACK, OUTCOME_WHITE_WON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(teamName(c.resigner)) + " resigns after " + std::to_string(c.before.size()));
        RunningServer s;
        Game g = s.startGame("alice", "bob", Speaking::BOTH);
        play(g, c.before);
        const std::string log = logOf([&] {
            request(g, c.resigner, CH_RESIGN);
            expectEnd(g, Speaking::BOTH, CH_WITHDRAW, c.outcome, ENDING_RESIGNATION);
        });
        expectLine(log, nameOf(g, c.resigner) + " resigns", "resignation");
        ASSERT_TRUE(g.seat[0].send(frame(CH_TEXT, bytesOf("good game"))));
        expectFrame(g.seat[1], CH_TEXT, bytesOf("good game"), "chat after the end");
        expectGameGoesOn(g);
    }
}

TEST(ServerDraws, AnOfferIsRelayedAndAnOfferBackAcceptsIt) {
    RunningServer s;
    Game g = s.startGame("alice", "bob", Speaking::BOTH);
    request(g, WHITE, CH_DRAW_OFFER);
    expectFrame(g.blackPeer(), CH_DRAW_OFFER, {}, "offer relayed");
    // The player who offers gets no confirmation; only the opponent hears of the offer.
    EXPECT_TRUE(g.whitePeer().quiet(0.05));
    const std::string log = logOf([&] {
        // The second offer is not relayed. The next frame on both seats is already CH_GAME_OVER,
        // which expectEnd would miss if white were sent CH_DRAW_OFFER first.
        request(g, BLACK, CH_DRAW_OFFER);
        expectEnd(g, Speaking::BOTH, CH_DRAW, OUTCOME_DRAWN, ENDING_AGREEMENT);
    });
    expectLine(log, nameOf(g, BLACK) + " accepts the draw", "agreement");
    expectGameGoesOn(g);
}

// White moves after the offer: its own offer lapses, black's stands.
TEST(ServerDraws, AnOfferStandsUntilTheOfferersNextMove) {
    for (Team offerer : {WHITE, BLACK}) {
        SCOPED_TRACE(std::string("offer by ") + teamName(offerer));
        RunningServer s;
        Game g = s.startGame("alice", "bob", Speaking::BOTH);
        request(g, offerer, CH_DRAW_OFFER);
        expectFrame(g.seat[seatOf(g, opponentOf(offerer))], CH_DRAW_OFFER, {}, "offer relayed");
        // play starts with WHITE, so white is the one who moves whoever made the offer. After
        // white's own offer this move cancels it, and black's later request is a new offer. After
        // black's offer it cancels nothing, and white's request accepts.
        play(g, {"e2e4"});
        request(g, opponentOf(offerer), CH_DRAW_OFFER);
        if (offerer == BLACK) {
            expectEnd(g, Speaking::BOTH, CH_DRAW, OUTCOME_DRAWN, ENDING_AGREEMENT);
        } else {
            expectFrame(g.seat[seatOf(g, offerer)], CH_DRAW_OFFER, {}, "a new offer, not an acceptance");
            expectGameGoesOn(g);
        }
    }
}

TEST(ServerRematch, WhenBothAskANewGameStartsWithTheTeamsSwappedAndAFreshBoard) {
    RunningServer s;
    Game g = s.startGame("alice", "bob", Speaking::BOTH);
    // Two moves are made first so that the board of the rematch differs from the one it replaces.
    play(g, {"e2e4", "e7e5"});
    request(g, WHITE, CH_RESIGN);
    expectEnd(g, Speaking::BOTH, CH_WITHDRAW, OUTCOME_BLACK_WON, ENDING_RESIGNATION);

    request(g, BLACK, CH_REMATCH);
    expectFrame(g.whitePeer(), CH_REMATCH, {}, "rematch relayed");
    EXPECT_TRUE(g.blackPeer().quiet(0.05));
    // Kept apart because g.white must still describe the ended game when WHITE's request is sent
    // on the next line.
    const int oldWhite = g.white;
    // The second request is not relayed either: the first new frame for each seat is the join
    // reply of the next game.
    request(g, WHITE, CH_REMATCH);
    const std::string names[2] = {"alice", "bob"};
    for (int i = 0; i < 2; ++i) {
        const std::string team = i == oldWhite ? "black" : "white";
        expectFrame(g.seat[i], CH_JOIN, bytesOf(team + " " + names[1 - i]), "join reply of the new game");
        expectFrame(g.seat[i], CH_BOARD, boardAfter({}), "fresh board");
        expectFrame(g.seat[i], CH_CHANGE_TURN, {WHITE}, "first turn");
        expectFrame(g.seat[i], CH_TIME_REMAINING, doubleBytes(60.0), "full clock");
    }
    // From here on play, request and blackPeer look up seats by the new teams, so this has to come
    // before they are used again.
    g.white = 1 - oldWhite;
    // A good opening move for white, sent from the seat that was white before, is refused, so the
    // swap holds in the game itself and not only in the join reply.
    ASSERT_TRUE(g.seat[oldWhite].send(frame(CH_MOVE, mv("e2e4"))));
    expectFrame(g.seat[oldWhite], CH_MOVE, {0}, "the old white is black now");
    play(g, {"d2d4", "d7d5"});
    request(g, WHITE, CH_DRAW_OFFER);
    expectFrame(g.blackPeer(), CH_DRAW_OFFER, {}, "the new game runs");
}

TEST(ServerRequests, IllTimedAndRepeatedRequestsAreIgnoredWithALine) {
    RunningServer s;
    Game g = s.startGame("alice", "bob", Speaking::BOTH);
    const std::string white = nameOf(g, WHITE);
    struct Case {
        int type;
        std::string line;
    };
    // An ignored request gets no answer, so a ping is sent behind it. Its echo shows that the
    // server is past the request and has printed the line, and that the sender was sent nothing in
    // between.
    const auto expectIgnored = [&](const Case& c) {
        const std::string log = logOf([&] {
            request(g, WHITE, c.type);
            expectPingEcho(g.whitePeer());
        });
        expectLine(log, c.line, c.line);
        EXPECT_TRUE(g.blackPeer().quiet(0.05)) << c.line;
    };

    // These three hold while the game runs: a rematch needs an ended game, take-back was not
    // switched on for this server, and both seats already said hello in startGame.
    const Case whileRunning[] = {
        {CH_REMATCH, "rematch from " + white + " ignored: the game is running"},
        {CH_TAKEBACK, "take-back from " + white + " ignored: not allowed in this game"},
        {CH_HELLO, "hello from " + white + " ignored: already received"},
    };
    for (const Case& c : whileRunning) expectIgnored(c);
    request(g, WHITE, CH_DRAW_OFFER);
    expectFrame(g.blackPeer(), CH_DRAW_OFFER, {}, "first offer relayed");
    expectIgnored({CH_DRAW_OFFER, "draw offer from " + white + " ignored: its offer stands"});

    // The end is needed for the second half of the test. White's draw offer is still open at this
    // point, and after the end a further one is refused for the ended game and no longer for the
    // standing offer.
    request(g, BLACK, CH_RESIGN);
    expectEnd(g, Speaking::BOTH, CH_WITHDRAW, OUTCOME_WHITE_WON, ENDING_RESIGNATION);
    const Case afterTheEnd[] = {
        {CH_RESIGN, "resignation from " + white + " ignored: the game is over"},
        {CH_DRAW_OFFER, "draw offer from " + white + " ignored: the game is over"},
    };
    for (const Case& c : afterTheEnd) expectIgnored(c);
    // Unlike the other requests, a move after the end is answered, with 0, so the capture waits
    // for that reply and not for an echo.
    const std::string log = logOf([&] {
        ASSERT_TRUE(g.whitePeer().send(frame(CH_MOVE, mv("e2e4"))));
        expectFrame(g.whitePeer(), CH_MOVE, {0}, "move after the end");
    });
    expectLine(log, "move from " + white + " refused: the game is over", "move after the end");
    request(g, WHITE, CH_REMATCH);
    expectFrame(g.blackPeer(), CH_REMATCH, {}, "first rematch request relayed");
    expectIgnored({CH_REMATCH, "rematch from " + white + " ignored: already asked"});
}

// Seat 0 speaks every message, seat 1 only the basic ones: seat 1 never sees
// a message it does not know, and the game still ends in checkmate for both.
TEST(ServerHello, APlayerWithoutHelloGetsOnlyTheBasicMessagesAndPlaysToCheckmate) {
    RunningServer s;
    Game g = s.startGame("alice", "bob", Speaking::SEAT0);
    ASSERT_TRUE(g.seat[0].send(frame(CH_DRAW_OFFER)));
    // The echo shows that the offer has been handled, so the silence on seat 1 that follows means
    // it was held back and not that it is still on its way.
    expectPingEcho(g.seat[0]);
    EXPECT_TRUE(g.seat[1].quiet(0.1)) << "no offer for a player that cannot read it";
    const Team last = play(g, firstOf(FOOLS_MATE, 3));
    play(g, {FOOLS_MATE.back()}, last);
    expectEnd(g, Speaking::SEAT0, CH_CHECKMATE, OUTCOME_BLACK_WON, ENDING_CHECKMATE);
    ASSERT_TRUE(g.seat[0].send(frame(CH_REMATCH)));
    expectPingEcho(g.seat[0]);
    EXPECT_TRUE(g.seat[1].quiet(0.1)) << "no rematch request either";
    expectGameGoesOn(g);
}

TEST(ServerTakeBack, MovesGoBackOneByOneToTheStart) {
    RunningServer s([](ChessServer& server) { server.allowTakeBack = true; });
    Game g = s.startGame("alice", "bob", Speaking::SEAT0);
    play(g, {"e2e4", "e7e5"});
    request(g, WHITE, CH_TAKEBACK);  // either player may ask: one person plays both sides
    // Of e2e4 and e7e5 the first request removes black's move and gives black the turn. The second
    // removes white's and leaves the opening position with white on turn.
    expectTakenBack(g, Speaking::SEAT0, {"e2e4"}, BLACK);
    request(g, BLACK, CH_TAKEBACK);
    expectTakenBack(g, Speaking::SEAT0, {}, WHITE);
    const std::string log = logOf([&] {
        // No move is left, so the third request changes nothing and sends no board, only a line in
        // the log.
        request(g, WHITE, CH_TAKEBACK);
        expectPingEcho(g.whitePeer());
    });
    expectLine(log, "take-back from " + nameOf(g, WHITE) + " ignored: no move to take back", "at the start");
    EXPECT_TRUE(g.blackPeer().quiet(0.05));
    play(g, {"d2d4"});
}

// After a take-back the position it removed no longer counts towards a
// repetition, and a game that had ended goes on.
TEST(ServerTakeBack, ARemovedPositionIsNotCountedAndAnEndedGameGoesOn) {
    RunningServer s([](ChessServer& server) { server.allowTakeBack = true; });
    Game g = s.startGame("alice", "bob", Speaking::BOTH);
    const Moves sevenPlies = firstOf(KNIGHTS_TWICE, 7);
    const Team onTurn = play(g, sevenPlies);
    // The position after ply 7 also stood after ply 3, so playing ply 7 makes two. If a take-back
    // left its count behind, the first replay would make three and end the game as a draw, so
    // expectGameGoesOn would fail.
    for (int again = 0; again < 2; ++again) {
        // Black asks although the move to be removed is white's; the mover does not have to be the
        // one who asks.
        request(g, BLACK, CH_TAKEBACK);
        expectTakenBack(g, Speaking::BOTH, firstOf(KNIGHTS_TWICE, 6), WHITE);
        play(g, {sevenPlies.back()});  // its position is there for the second time only
        expectGameGoesOn(g);
    }
    // After seven plies black is on turn, and this knight's return brings the opening position for
    // the third time.
    play(g, {KNIGHTS_TWICE.back()}, onTurn);
    expectEnd(g, Speaking::BOTH, CH_DRAW, OUTCOME_DRAWN, ENDING_REPETITION);

    const std::string log = logOf([&] {
        request(g, WHITE, CH_TAKEBACK);
        expectTakenBack(g, Speaking::BOTH, sevenPlies, BLACK);
    });
    expectLine(log, nameOf(g, WHITE) + " takes back the last move, the game goes on", "resumed");
    // Black plays another move than the one taken back, since the same one would bring the
    // repetition and the draw again.
    play(g, {"e7e5"}, BLACK);
    expectGameGoesOn(g);
}

}  // namespace
