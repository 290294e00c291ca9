// Standard games through a real one-game server: castling, en passant and
// every promotion, each followed by the whole board for every player; a
// four-byte promotion that becomes a queen; valid moves that include castling
// and en passant; and a player that knows only the basic messages playing a
// standard game to mate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/move.h"
#include "tests/net/server_fixture.h"
#include "tests/support/board_text.h"

namespace {

using Moves = std::vector<const char*>;

// A text that does not parse fails the test without stopping it, and the caller goes on with
// whatever is in m.
Move parsed(const char* text) {
    Move m{};
    EXPECT_TRUE(parseUciMove(text, m)) << text;
    return m;
}

// "e2e4" as the wire's four bytes, "a7a8n" as five.
Bytes wire(const char* text) {
    const Move m = parsed(text);
    Bytes b = move(m.fromRow, m.fromCol, m.toRow, m.toCol);
    if (m.promotion != EMPTY) b.push_back(uint8_t(m.promotion));
    return b;
}

// The changed-squares frame has no promotion byte: "a7a8n" gives 1, 0, 0, 0 here, while wire()
// adds a fifth byte to the same move.
Bytes squaresOf(const char* text) {
    const Move m = parsed(text);
    return move(m.fromRow, m.fromCol, m.toRow, m.toCol);
}

// A CH_BOARD payload as board text (tests/support/board_text.h), the index
// bytes left out.
std::string textOf(const Bytes& payload) {
    Board board;
    // A payload of the wrong size becomes a text that matches no board, so the comparison fails
    // without reading past the end.
    if (payload.size() != BOARD_PAYLOAD_SIZE) return "not a board";
    // On the wire a square is team, kind, index, while ChessPiece takes the kind first, hence 3 *
    // sq + 1 before 3 * sq.
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        board[sq] = ChessPiece{payload[3 * sq + 1], payload[3 * sq], 0};
    return boardToText(board);
}

// Sends the expected text through a Board as well, so both sides of a comparison are laid out by
// the same boardToText.
std::string normal(const char* text) {
    Board board;
    boardFromText(board, text);
    return boardToText(board);
}

bool has(const Bytes& pairs, int row, int col) {
    // Testing k + 1 keeps an empty payload, or an odd last byte, from being read as half a pair.
    for (size_t k = 0; k + 1 < pairs.size(); k += 2)
        if (pairs[k] == row && pairs[k + 1] == col) return true;
    return false;
}

// A standard game: seat 0 asks for the rules feature, seat 1 knows only the
// basic messages. `start` sets the position up (no castling rights then).
struct StandardGame {
    // Must stay ahead of server: the setup callback fills it while server is being constructed.
    Board board;
    RunningServer server;
    Game g;
    Team turn = WHITE;

    // Without `start` the callback sets only the rules and leaves the server's own start position
    // alone.
    explicit StandardGame(const char* start = nullptr)
        : server([&](ChessServer& s) {
              s.rules = RuleSet::Standard;
              if (!start) return;
              boardFromText(board, start);
              s.startPosition = board;
          }) {
        Bytes hello(4);
        encodeInt32(int32_t(FEATURE_RULES), hello.data());
        // The hello carries the feature bits as a four-byte integer and follows the join in the
        // same write.
        Bytes first = frame(CH_JOIN, bytesOf("alice")), announce = frame(CH_HELLO, hello);
        first.insert(first.end(), announce.begin(), announce.end());
        g.seat[0] = server.connectPeer();
        EXPECT_TRUE(g.seat[0].send(first));
        g.seat[1] = server.join("bob");
        // Drains the opening frames of both seats, in the order they are sent, so that the next
        // frame read in play() belongs to a move. The first reply starts with "white" for the seat
        // that has that side, which sets g.white.
        for (int i = 0; i < 2; ++i) {
            const Frame reply = g.seat[i].read();
            if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
            for (int type : {CH_BOARD, CH_CHANGE_TURN, CH_TIME_REMAINING}) EXPECT_EQ(g.seat[i].read().type, type);
        }
        // Only seat 0 gets these two. Had seat 1 been sent them as well, its first read in play()
        // would find the wrong frame.
        expectFrame(g.seat[0], CH_HELLO, hello, "the rules feature taken");
        expectFrame(g.seat[0], CH_RULES, {uint8_t(RuleSet::Standard)}, "standard rules");
    }

    Peer& onTurn() { return g.seat[turn == WHITE ? g.white : 1 - g.white]; }

    // Plays `sent` (four or five bytes); after a special move every seat
    // gets the whole board, which must read `after`.
    void play(const char* sent, const char* after = nullptr) {
        // g.white is 0 or 1, so 1 - g.white is the other seat.
        const int seat = turn == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, wire(sent))));
        // The mover's own answer comes ahead of the frames that go to both seats.
        expectFrame(g.seat[seat], CH_MOVE, {1}, std::string(sent) + " applied");
        for (int i = 0; i < 2; ++i) {
            const std::string what = std::string(sent) + ", seat " + std::to_string(i);
            // For castling these are the king's squares alone, and for en passant they leave out
            // the captured pawn's. The whole board that follows is what shows the rook moved or
            // the pawn gone.
            expectFrame(g.seat[i], CH_BOARD_CHANGED, squaresOf(sent), what + ": the move's squares");
            // Without `after` no board is read, so one sent for an ordinary move would fail the
            // turn check below.
            if (after) {
                const Frame b = g.seat[i].read();
                EXPECT_EQ(b.type, CH_BOARD) << what << ": the whole board again";
                EXPECT_EQ(textOf(b.payload), normal(after)) << what;
            }
            expectFrame(g.seat[i], CH_CHANGE_TURN, {uint8_t(opponentOf(turn))}, what + ": turn");
            EXPECT_EQ(g.seat[i].read().type, CH_TIME_REMAINING) << what;
        }
        // Changed only now, since the loop above compares with the opponent of the side that
        // moved.
        turn = opponentOf(turn);
    }

    // For ordinary moves only, because no board is expected after any of them.
    void playAll(const Moves& moves) {
        for (const char* m : moves) play(m);
    }
};

TEST(ServerStandardRules, SpecialMovesAreAppliedAndTheBoardIsSentAgain) {
    struct Case {
        const char* name;
        const char* start;  // null: the initial position
        Moves before;
        const char* sent;
        const char* after;
    };
    // Black's pawn keeps a minor piece from ending the game drawn at once.
    const char* const PAWN_ON_A7 = "....k... P......p ........ ........ ........ ........ ........ ....K...";
    const char* const EMPTY_ROWS = ".......p ........ ........ ........ ........ ........ ....K...";
    // The cases hold bare pointers into these strings, so they need a named array that lives as
    // long as the table.
    const std::string promoted[] = {std::string("Q...k... ") + EMPTY_ROWS, std::string("R...k... ") + EMPTY_ROWS,
                                    std::string("B...k... ") + EMPTY_ROWS, std::string("N...k... ") + EMPTY_ROWS};
    // In the en passant case a7a6 only passes the turn, so that d7d5 is the move right before
    // e5d6. The pawn taken stands on d5, not on the square White lands on.
    const Case cases[] = {
        {"castling king side", nullptr, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}, "e1g1",
         "r.bqkb.r pppp.ppp ..n..n.. ....p... ..B.P... .....N.. PPPP.PPP RNBQ.RK."},
        {"castling queen side", nullptr, {"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7"}, "e1c1",
         "r...kbnr pppqpppp ..n..... ...p.b.. ...P.B.. ..N..... PPPQPPPP ..KR.BNR"},
        {"en passant", nullptr, {"e2e4", "a7a6", "e4e5", "d7d5"}, "e5d6",
         "rnbqkbnr .pp.pppp p..P.... ........ ........ ........ PPPP.PPP RNBQKBNR"},
        {"promotion to a queen", PAWN_ON_A7, {}, "a7a8q", promoted[0].c_str()},
        {"promotion to a rook", PAWN_ON_A7, {}, "a7a8r", promoted[1].c_str()},
        {"promotion to a bishop", PAWN_ON_A7, {}, "a7a8b", promoted[2].c_str()},
        {"promotion to a knight", PAWN_ON_A7, {}, "a7a8n", promoted[3].c_str()},
        {"four bytes promote to a queen", PAWN_ON_A7, {}, "a7a8", promoted[0].c_str()},
    };
    // A new server for each case, so no position or turn carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardGame s(c.start);
        s.playAll(c.before);
        s.play(c.sent, c.after);
        expectPingEcho(s.g.seat[1]);
    }
}

TEST(ServerStandardRules, APromotionToAKingOrAPawnIsRefused) {
    StandardGame s("....k... P......p ........ ........ ........ ........ ........ ....K...");
    // A refusal must keep the turn and the pawn where they are: the same seat asks three times,
    // and the knight promotion after the loop uses the same pawn.
    for (uint8_t piece : {uint8_t(KING), uint8_t(PAWN), uint8_t(9)}) {
        ASSERT_TRUE(s.onTurn().send(frame(CH_MOVE, {1, 0, 0, 0, piece})));
        expectFrame(s.onTurn(), CH_MOVE, {0}, "refused");
    }
    s.play("a7a8n", "N...k... .......p ........ ........ ........ ........ ........ ....K...");
}

TEST(ServerStandardRules, ValidMovesIncludeCastlingAndEnPassant) {
    StandardGame s;
    // Clears f1 and g1 for castling and ends with f7f5 beside the pawn on e5. Rows count down from
    // rank 8, so e1 is 7, 4 and e5 is 3, 4.
    s.playAll({"e2e4", "a7a6", "g1f3", "a6a5", "f1c4", "a5a4", "e4e5", "f7f5"});
    ASSERT_TRUE(s.onTurn().send(frame(CH_VALID_MOVES, {7, 4})));
    const Frame king = s.onTurn().read();
    ASSERT_EQ(king.type, CH_VALID_MOVES);
    EXPECT_TRUE(has(king.payload, 7, 6)) << "castling to g1";
    EXPECT_TRUE(has(king.payload, 7, 5)) << "f1";
    ASSERT_TRUE(s.onTurn().send(frame(CH_VALID_MOVES, {3, 4})));
    const Frame pawn = s.onTurn().read();
    EXPECT_TRUE(has(pawn.payload, 2, 5)) << "f6, en passant";
    EXPECT_TRUE(has(pawn.payload, 2, 4)) << "e6";
    s.play("e1g1", "rnbqkbnr .pppp.pp ........ ....Pp.. p.B..... .....N.. PPPP.PPP RNBQ.RK.");
    ASSERT_TRUE(s.onTurn().send(frame(CH_VALID_MOVES, {3, 4})));
    EXPECT_FALSE(has(s.onTurn().read().payload, 2, 5)) << "en passant only right after the double step";
}

// Neither player said hello: the basic messages carry a standard game to mate.
TEST(ServerStandardRules, ABasicPlayerPlaysAStandardGameToMate) {
    RunningServer server([](ChessServer& s) { s.rules = RuleSet::Standard; });
    Game g = server.startGame();
    // Seven moves, so White plays the last one, and the queen mates on f7.
    const Moves scholars = {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"};
    Team side = WHITE;
    for (size_t k = 0; k < scholars.size(); ++k) {
        const bool last = k + 1 == scholars.size();
        const int seat = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, wire(scholars[k]))));
        // Only the last move is expected to bring a game over reason; -1 stands for none.
        expectApplied(g, seat, squaresOf(scholars[k]), opponentOf(side), last ? CH_CHECKMATE : -1);
        side = opponentOf(side);
    }
    // A frame still unread at either seat, such as a board or rules message, would end the quiet.
    for (const Peer& p : g.seat) EXPECT_TRUE(p.quiet(0.1)) << "nothing a basic player does not know";
}

}  // namespace
