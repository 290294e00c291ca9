/*
 * Runs a ChessClient against a scripted peer on a loopback socket and checks what the client makes
 * of the frames it is sent. A test builds a Scripted, in most cases joins with joinAs, passes
 * frames to deliver, and then compares the client's fields, the board it mirrors and the global
 * record that the callbacks fill. Building a Scripted and joining both reset that record, so one
 * Scripted at a time can use it and expectations count from the join onward. Where a frame is
 * malformed, a text frame often follows it to show that the client consumed exactly the bad
 * frame's bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chess/rules.h"
#include "math/timestamp.h"
#include "net/chessclient.h"
#include "tests/net/loopback.h"
#include "tests/support/board_text.h"

namespace {

// What the callbacks saw, in order.
struct Events {
    // Holds "connected", "capture" and "move" in call order. Texts, reasons, results and notices
    // go to their own lists, so their order relative to these entries is not recorded.
    std::vector<std::string> log;
    std::vector<std::pair<ChessPiece, ChessPiece>> captures;
    // Overwritten by each capture, so it shows the board at the latest one.
    std::string boardAtCapture;
    std::vector<std::string> texts;
    std::vector<int> reasons;
    std::vector<std::pair<int, int>> results;
    std::vector<int> notices;
    std::vector<std::string> boardsAtMove;
};
// The callbacks are handed the client and no other context, so what they record has to live at
// namespace scope.
Events events;

void onConnected(ChessClient*) { events.log.push_back("connected"); }
// Dereferences the client's board, so a client built with a null board must not report a capture.
void onCapture(ChessClient* c, ChessPiece captured, ChessPiece capturer) {
    events.log.push_back("capture");
    events.captures.emplace_back(captured, capturer);
    events.boardAtCapture = boardToText(*c->board);
}
// Building a std::string copies the characters up to the terminator, so the record does not depend
// on how long the client keeps its buffer.
void onText(ChessClient*, char* text) { events.texts.emplace_back(text); }
void onGameOver(ChessClient*, CH_GAME_OVER_REASON reason) { events.reasons.push_back(reason); }
void onMove(ChessClient*, const ChessPiece (&before)[64], WireMove) {
    events.log.push_back("move");
    events.boardsAtMove.push_back(boardToText(before));
}
void onResult(ChessClient*, GameOutcome outcome, GameEnding ending) { events.results.emplace_back(outcome, ending); }
void onNotice(ChessClient*, int type) { events.notices.push_back(type); }

// A client connected to a scripted server over loopback.
struct Scripted {
    // Declared before the client, which works on it through a pointer, so it outlives the client.
    // Tests write to it directly to set up a position without sending frames.
    Board board;
    Listener listener;
    ChessClient client;
    Peer server;

    // With withBoard false the client gets a null board. The member board is still initialised,
    // but the client cannot reach it.
    explicit Scripted(bool withBoard = true)
        : client(withBoard ? &board : nullptr, "me", onConnected, onCapture, onText, onGameOver) {
        events = Events();
        client.onMove = onMove;
        client.onResult = onResult;
        client.onNotice = onNotice;
        // Leaves the mirror in the opening position. Tests that expect START without having sent a
        // board frame rely on this.
        initBoard(board);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(listener.port));
        // The listener is already listening, so the connection completes in its queue before
        // acceptOne runs. That lets one thread play both ends.
        EXPECT_EQ(connect(client.sock.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        server = Peer(listener.acceptOne());
    }
    // Also runs after tests in which the client has already closed its socket and fd is -1.
    ~Scripted() { client.sock.close(); }

    // Sends the frames, then lets the client handle everything that arrived.
    int deliver(const std::vector<Bytes>& frames) {
        // One buffer and one send keep the frames together. Sent one by one, recvMessage could
        // return after the first few, and the message counts that tests compare would vary from
        // run to run.
        Bytes all;
        for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
        EXPECT_TRUE(server.send(all));
        return client.recvMessage(1.0);
    }

    // Clears the record after the reply, so the "connected" entry does not show up in later log
    // checks. A failed ASSERT here leaves this helper but not the calling test, which carries on
    // with an unjoined client. Calling it again on a joined client starts a new game.
    void joinAs(const std::string& reply = "white bob") {
        ASSERT_EQ(deliver({frame(CH_JOIN, bytesOf(reply))}), 1);
        events = Events();
    }
};

// A board is 64 squares of three bytes, 192 in all. Square s starts at byte 3 * s with its team,
// and its kind is at 3 * s + 1.
Bytes boardBytes(const std::string& text) {
    Board b;
    boardFromText(b, text);
    Bytes out(192);
    encodeBoard(b, out.data());
    return out;
}

// Uppercase is white, lowercase black and a dot an empty square. Row 0 comes first and is black's
// back rank, so square (row, col) has index row * 8 + col: e2 is (6, 4), index 52, and e4 is (4,
// 4), index 36.
const char* const START = "rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";

TEST(ClientJoin, ReplySetsTeamAndOpponentName) {
    struct Case {
        std::string reply;
        Team team;
        std::string opponent;
    };
    // The name is what follows the space, and it is empty when nothing follows or there is no
    // space. A name of 200 characters is cut to 127.
    const Case cases[] = {
        {"white bob", WHITE, "bob"},
        {"black ", BLACK, ""},
        {"black", BLACK, ""},
        {"black " + std::string(200, 'z'), BLACK, std::string(127, 'z')},
    };
    for (const Case& c : cases) {
        Scripted s;
        // Set by hand because no join request is sent here. joinAs leaves it alone, so a join
        // reply is accepted with or without it.
        s.client.awaitingJoin = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.deliver({frame(CH_JOIN, bytesOf(c.reply))}), 1);
        // Scripts wait for this line to know that a player has joined.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Connection established: team:" + std::string(c.team == WHITE ? "white" : "black") + " <" +
                      c.opponent + ">\n")
            << c.reply;
        EXPECT_EQ(s.client.team, c.team) << c.reply;
        EXPECT_EQ(std::string(s.client.opponentName), c.opponent) << c.reply;
        EXPECT_EQ(s.client.joined, 1);
        EXPECT_EQ(s.client.awaitingJoin, 0);
        EXPECT_EQ(events.log, std::vector<std::string>{"connected"});
    }
}

TEST(ClientJoin, AnythingElseBeforeTheJoinReplyClosesTheConnection) {
    Scripted s;
    s.client.awaitingJoin = 1;
    // The refused text still counts as one message although onText is not called. Polling the
    // closed client afterwards gives 0.
    EXPECT_EQ(s.deliver({frame(CH_TEXT, bytesOf("early"))}), 1);
    EXPECT_EQ(s.client.sock.fd, -1);
    EXPECT_EQ(s.client.awaitingJoin, 0);
    EXPECT_TRUE(events.texts.empty());
    EXPECT_EQ(s.client.recvMessage(0.01), 0);
}

TEST(ClientBoard, MirrorsTheServerBoardAndReportsReplacedPieces) {
    Scripted s;
    s.joinAs();
    // Zero bytes have to read as empty squares: filling this board with 32 pieces must not look
    // like 32 captures.
    std::memset(s.board, 0, sizeof s.board);
    s.deliver({frame(CH_BOARD, boardBytes(START))});
    EXPECT_EQ(boardToText(s.board), START);
    EXPECT_TRUE(events.captures.empty()) << "an empty board held nothing to capture";

    s.deliver({frame(CH_BOARD, boardBytes(START))});
    EXPECT_TRUE(events.log.empty()) << "an identical board calls nothing";

    // A board frame names no move, so a capture is found by comparing squares. At index 8 a black
    // pawn gives way to a white queen: the old occupant is reported as captured, the new one as
    // capturer.
    const char* replaced = "rnbqkbnr Qppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR";
    s.deliver({frame(CH_BOARD, boardBytes(replaced))});
    ASSERT_EQ(events.captures.size(), 1u);
    EXPECT_EQ(events.captures[0].first.kind, PAWN);
    EXPECT_EQ(events.captures[0].first.team, BLACK);
    EXPECT_EQ(events.captures[0].second.kind, QUEEN);
    EXPECT_EQ(boardToText(s.board), replaced);
}

TEST(ClientBoard, ABoardWithAnyValueOutOfRangeChangesNothing) {
    Bytes badKind = boardBytes(START), badTeam = boardBytes(START), badSign = boardBytes(START);
    // Kind 9 and team 2 are too large. 0xFF is -1 when read as a signed byte, so a check of the
    // upper bound alone could let it through. The last frame is one byte short of the 192 needed.
    badKind[3 * 30 + 1] = 9;
    badTeam[3 * 63] = 2;
    badSign[3 * 5 + 1] = 0xFF;
    const std::vector<Bytes> frames = {frame(CH_BOARD, badKind), frame(CH_BOARD, badTeam), frame(CH_BOARD, badSign),
                                       frame(CH_BOARD, Bytes(191, 0))};
    for (const Bytes& f : frames) {
        Scripted s;
        s.joinAs();
        EXPECT_EQ(s.deliver({f, frame(CH_TEXT, bytesOf("after"))}), 2);
        EXPECT_EQ(boardToText(s.board), START);
        EXPECT_EQ(events.texts, std::vector<std::string>{"after"}) << "the stream stays in step";
    }
}

TEST(ClientBoardChanged, CaptureIsReportedBeforeTheBoardChangesAndAnimationRecorded) {
    Scripted s;
    s.joinAs();
    const char* before = "rnbqkbnr ppp.pppp ........ ...p.... ....P... ........ PPPP.PPP RNBQKBNR";
    boardFromText(s.board, before);
    // The payload is from row, from column, to row, to column, so this is e4 takes d5: the white
    // pawn at (4, 4) lands on the black one at (3, 3).
    s.deliver({frame(CH_BOARD_CHANGED, {4, 4, 3, 3})});
    ASSERT_EQ(events.captures.size(), 1u);
    EXPECT_EQ(events.boardAtCapture, before);
    EXPECT_EQ(events.captures[0].first.kind, PAWN);
    EXPECT_EQ(events.captures[0].first.team, BLACK);
    EXPECT_EQ(events.captures[0].second.team, WHITE);
    EXPECT_EQ(boardToText(s.board), "rnbqkbnr ppp.pppp ........ ...P.... ........ ........ PPPP.PPP RNBQKBNR");
    EXPECT_EQ(s.board[4 * 8 + 4].kind, EMPTY);
    EXPECT_EQ((std::vector<int>{s.client.animFromRow, s.client.animFromCol, s.client.animToRow, s.client.animToCol}),
              (std::vector<int>{4, 4, 3, 3}));
    EXPECT_EQ(s.client.animPiece.team, WHITE);
    EXPECT_EQ(s.client.animCaptured.team, BLACK);
    EXPECT_EQ(s.client.animating, 1);
}

TEST(ClientBoardChanged, EnPassantTakesThePawnBesideAsACapture) {
    // White's pawn on e5 takes d5 en passant: it lands on d6, the black pawn
    // on d5 is taken. Under classic rules the same frame is a plain step.
    const char* before = "rnbqkbnr ppp.pppp ........ ...pP... ........ ........ PPPP.PPP RNBQKBNR";
    const char* standardAfter = "rnbqkbnr ppp.pppp ...P.... ........ ........ ........ PPPP.PPP RNBQKBNR";
    const char* classicAfter = "rnbqkbnr ppp.pppp ...P.... ...p.... ........ ........ PPPP.PPP RNBQKBNR";
    for (const bool standard : {true, false}) {
        Scripted s;
        s.joinAs();
        // Has to come before the move, because the rules decide how the client reads it. The move
        // frame gives just the pawn's own step, and the client must work out from its board that a
        // second pawn disappears.
        s.deliver({frame(CH_RULES, {standard ? uint8_t(1) : uint8_t(0)})});
        // Written straight into the mirror, so the client has seen no double step to d5. The en
        // passant result must not depend on having seen one.
        boardFromText(s.board, before);
        s.deliver({frame(CH_BOARD_CHANGED, {3, 4, 2, 3})});
        EXPECT_EQ(boardToText(s.board), standard ? standardAfter : classicAfter);
        EXPECT_EQ(s.client.animating, 1);
        EXPECT_EQ((std::vector<int>{s.client.animToRow, s.client.animToCol}), (std::vector<int>{2, 3}));
        if (!standard) {
            EXPECT_EQ(s.client.animCaptured.kind, EMPTY);
            EXPECT_TRUE(events.captures.empty());
            continue;
        }
        EXPECT_EQ(s.client.animCaptured.kind, PAWN);
        EXPECT_EQ(s.client.animCaptured.team, BLACK);
        // The captured pawn's square is kept apart from the landing square, since they differ
        // here: the mover lands on (2, 3), the taken pawn stood on (3, 3).
        EXPECT_EQ((std::vector<int>{s.client.animCapturedRow, s.client.animCapturedCol}), (std::vector<int>{3, 3}));
        ASSERT_EQ(events.captures.size(), 1u);
        EXPECT_EQ(events.captures[0].first.team, BLACK);
        EXPECT_EQ(events.captures[0].second.team, WHITE);
        EXPECT_EQ(events.boardAtCapture, before);
        // The board the server resends matches: nothing more is reported.
        s.deliver({frame(CH_BOARD, boardBytes(standardAfter))});
        EXPECT_EQ(events.captures.size(), 1u);
    }
}

TEST(ClientBoardChanged, OutOfRangeSquaresAreIgnoredAndLongPayloadsStillUsed) {
    struct Case {
        Bytes payload;
        const char* after;
    };
    // Rows and columns run from 0 to 7, so 8 is the first value refused. Two bytes are too few,
    // while a fifth byte is ignored and the move still applies. A result frame is stricter and
    // must have its exact length.
    const Case cases[] = {
        {{8, 0, 0, 0}, START},
        {{6, 4, 4, 0xFF}, START},
        {{6, 4}, START},
        {{6, 4, 4, 4, 9}, "rnbqkbnr pppppppp ........ ........ ....P... ........ PPPP.PPP RNBQKBNR"},
    };
    for (const Case& c : cases) {
        Scripted s;
        s.joinAs();
        EXPECT_EQ(s.deliver({frame(CH_BOARD_CHANGED, c.payload), frame(CH_TEXT, bytesOf("after"))}), 2);
        EXPECT_EQ(boardToText(s.board), c.after);
        EXPECT_EQ(events.texts.size(), 1u);
        EXPECT_TRUE(events.captures.empty());
    }
}

TEST(ClientNullBoard, ReadsBoardMessagesCompletelyAndIgnoresThem) {
    // Board frames must still be read to their end and counted, though there is nothing to apply
    // them to. Neither onMove nor onCapture may run, as the empty log shows.
    Scripted s(false);
    s.joinAs();
    EXPECT_EQ(s.deliver({frame(CH_BOARD, boardBytes(START)), frame(CH_BOARD_CHANGED, {6, 4, 4, 4}),
                         frame(CH_TEXT, bytesOf("still in step"))}),
              3);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(events.texts, std::vector<std::string>{"still in step"});
    EXPECT_EQ(s.client.animating, 0);
}

TEST(ClientDeadline, AddsSecondsWithCarryAndBorrow) {
    struct Case {
        long sec, usec;
        double add;
        long wantSec, wantUsec;
    };
    // The microseconds must end up between 0 and 999999. Adding 0.9 s to 500000 gives 1400000,
    // which carries to 101 s and 400000; 100.25 s less 10.5 s is 89.75 s, stored as 89 and 750000.
    const Case cases[] = {
        {100, 250000, 60.0, 160, 250000},
        {100, 500000, 0.9, 101, 400000},
        {100, 250000, -10.5, 89, 750000},
        {100, 0, 0.0, 100, 0},
    };
    for (const Case& c : cases) {
        timeval now{};
        now.tv_sec = c.sec;
        now.tv_usec = c.usec;
        const timeval t = deadlineAfter(now, c.add);
        EXPECT_EQ(t.tv_sec, c.wantSec) << c.add;
        EXPECT_EQ(t.tv_usec, c.wantUsec) << c.add;
    }
}

TEST(ClientDeadline, TimeRemainingSetsTheDeadlineAndBadValuesAreIgnored) {
    Scripted s;
    s.joinAs();
    s.deliver({frame(CH_TIME_REMAINING, doubleBytes(60.0))});
    // Compares whole seconds only, which can be off by nearly one, and time passes between the two
    // readings; hence the tolerance of 2.
    const double left = double(s.client.turnDeadline.tv_sec - getTimeStamp().tv_sec);
    EXPECT_NEAR(left, 60.0, 2.0);
    const timeval kept = s.client.turnDeadline;
    // NaN compares false with any bound, so a test for too small or too large does not catch it,
    // and 1e300 does not fit in a timeval. Neither these nor a payload of three bytes may move the
    // deadline.
    for (const Bytes& bad : {doubleBytes(NAN), doubleBytes(1e300), Bytes{1, 2, 3}}) {
        s.deliver({frame(CH_TIME_REMAINING, bad)});
        EXPECT_EQ(s.client.turnDeadline.tv_sec, kept.tv_sec);
        EXPECT_EQ(s.client.turnDeadline.tv_usec, kept.tv_usec);
    }
}

TEST(ClientMessages, TurnMovesGameOverAndTextAreRangeChecked) {
    Scripted s;
    s.joinAs();
    // Just the first frame is usable: 0 is BLACK, 5 names no team and the last has no byte to
    // read.
    s.deliver({frame(CH_CHANGE_TURN, {0}), frame(CH_CHANGE_TURN, {5}), frame(CH_CHANGE_TURN, {})});
    EXPECT_EQ(s.client.turn, BLACK);

    // The payload is a run of row and column pairs, so four bytes make two squares and index 1 is
    // (4, 4).
    s.deliver({frame(CH_VALID_MOVES, {5, 4, 4, 4})});
    ASSERT_EQ(s.client.numValidMoves, 2);
    EXPECT_EQ(s.client.validMoveRows[1], 4);
    EXPECT_EQ(s.client.validMoveCols[1], 4);
    // One bad pair refuses the whole reply, including the good square (5, 4) before it.
    s.deliver({frame(CH_VALID_MOVES, {5, 4, 9, 9})});
    EXPECT_EQ(s.client.numValidMoves, 2) << "an out-of-range reply is ignored";
    // 70 pairs are more than the 64 squares of a board. The empty reply after them is valid and
    // means no moves, so it sets the count to 0.
    s.deliver({frame(CH_VALID_MOVES, Bytes(2 * 70, 3)), frame(CH_VALID_MOVES, {})});
    EXPECT_EQ(s.client.numValidMoves, 0);

    // 0 is checkmate and 1 stalemate. The extra byte after the 1 is ignored, while 7 and an empty
    // payload call nothing.
    s.deliver({frame(CH_GAME_OVER, {0}), frame(CH_GAME_OVER, {7}), frame(CH_GAME_OVER, {}),
               frame(CH_GAME_OVER, {1, 9})});
    EXPECT_EQ(events.reasons, (std::vector<int>{CH_CHECKMATE, CH_STALEMATE}));

    // Text is cut to 1023 characters. An empty text still reaches onText, as an empty string.
    Bytes longText(1500, 'q');
    EXPECT_EQ(s.deliver({frame(CH_TEXT, longText), frame(CH_TEXT, {}), frame(CH_MOVE, {1})}), 3);
    EXPECT_EQ(events.texts, (std::vector<std::string>{std::string(1023, 'q'), ""}));
}

TEST(ClientMove, OnMoveSeesTheBoardBeforeEachChangeAndRunsBeforeACapture) {
    Scripted s;
    s.joinAs();
    const char* const afterE4 = "rnbqkbnr pppppppp ........ ........ ....P... ........ PPPP.PPP RNBQKBNR";
    const char* const afterD5 = "rnbqkbnr ppp.pppp ........ ...p.... ....P... ........ PPPP.PPP RNBQKBNR";
    // All four changes are handled in one call, so onMove has to record each board at once:
    // looking at the mirror afterwards would show just the final position.
    s.deliver({frame(CH_BOARD_CHANGED, {6, 4, 4, 4}), frame(CH_BOARD_CHANGED, {1, 3, 3, 3}),
               frame(CH_BOARD_CHANGED, {4, 4, 3, 3}), frame(CH_BOARD_CHANGED, {9, 4, 3, 3})});
    EXPECT_EQ(events.boardsAtMove, (std::vector<std::string>{START, afterE4, afterD5}))
        << "an out-of-range change is not a move";
    EXPECT_EQ(events.log, (std::vector<std::string>{"move", "move", "move", "capture"}));
}

TEST(ClientResult, KeepsAResultInRangeAndIgnoresAnyOther) {
    Scripted s;
    s.joinAs();
    struct Case {
        Bytes payload;
        bool kept;
    };
    // The order matters: the first case must be kept, because the loop compares the client's
    // fields with the last kept result. The NUM_ values are one past the last valid ones, and
    // three bytes are refused just as one is.
    const Case cases[] = {
        {{OUTCOME_WHITE_WON, ENDING_RESIGNATION}, true},
        {{NUM_OUTCOMES, ENDING_CHECKMATE}, false},
        {{OUTCOME_DRAWN, NUM_ENDINGS}, false},
        {{0xFF, 0}, false},
        {{OUTCOME_DRAWN}, false},
        {{OUTCOME_DRAWN, ENDING_AGREEMENT, 0}, false},
        {{}, false},
        {{OUTCOME_DRAWN, ENDING_INSUFFICIENT_MATERIAL}, true},
    };
    std::vector<std::pair<int, int>> kept;
    for (const Case& c : cases) {
        const std::string what = "result of " + std::to_string(c.payload.size()) + " bytes";
        EXPECT_EQ(s.deliver({frame(CH_RESULT, c.payload), frame(CH_TEXT, bytesOf("after"))}), 2) << what;
        if (c.kept) kept.emplace_back(c.payload[0], c.payload[1]);
        EXPECT_EQ(events.results, kept) << what;
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(s.client.resultOutcome, kept.back().first) << what;
        EXPECT_EQ(s.client.resultEnding, kept.back().second) << what;
        EXPECT_EQ(s.client.joined, 1) << what;
    }
    EXPECT_EQ(events.texts.size(), std::size(cases)) << "the stream stays in step";
}

// The client plays white; the opponent's offer lapses with the opponent's
// next move, not with ours.
TEST(ClientNotices, ADrawOfferStandsUntilTheOfferersNextMove) {
    Scripted s;
    s.joinAs("white bob");
    s.deliver({frame(CH_DRAW_OFFER)});
    EXPECT_EQ(s.client.drawOffered, 1);
    EXPECT_EQ(events.notices, std::vector<int>{CH_DRAW_OFFER});
    // White's e2 to e4, then black's e7 to e5. No CH_CHANGE_TURN comes in between, so the offer
    // lapses on the move itself.
    s.deliver({frame(CH_BOARD_CHANGED, {6, 4, 4, 4})});
    EXPECT_EQ(s.client.drawOffered, 1) << "our own move";
    s.deliver({frame(CH_BOARD_CHANGED, {1, 4, 3, 4})});
    EXPECT_EQ(s.client.drawOffered, 0) << "the offerer moved";
}

TEST(ClientNotices, ANewGameClearsTheLastOnesResultAndOffers) {
    Scripted s;
    s.joinAs("white bob");
    s.deliver({frame(CH_DRAW_OFFER), frame(CH_GAME_OVER, {CH_WITHDRAW}),
               frame(CH_RESULT, {OUTCOME_BLACK_WON, ENDING_RESIGNATION}), frame(CH_REMATCH, {1, 2, 3}),
               frame(CH_TEXT, bytesOf("after"))});
    EXPECT_EQ(events.notices, (std::vector<int>{CH_DRAW_OFFER, CH_REMATCH}));
    EXPECT_EQ(events.texts.size(), 1u) << "a notice with a payload is read whole";
    EXPECT_EQ(s.client.gameOver, 1);
    EXPECT_EQ(s.client.rematchOffered, 1);
    EXPECT_EQ(s.client.resultOutcome, OUTCOME_BLACK_WON);

    // A join reply to a client that has already joined starts a new game, possibly with the other
    // colour. -1 stands for no result.
    s.deliver({frame(CH_JOIN, bytesOf("black bob"))});
    EXPECT_EQ(s.client.team, BLACK);
    EXPECT_EQ(s.client.joined, 1);
    EXPECT_EQ(s.client.gameOver, 0);
    EXPECT_EQ(s.client.drawOffered, 0);
    EXPECT_EQ(s.client.rematchOffered, 0);
    EXPECT_EQ(s.client.resultOutcome, -1);
    EXPECT_EQ(s.client.resultEnding, -1);
}

// The server takes back the capture of d5: the board it sends next puts the
// black pawn back where the white one stood, which is no capture.
TEST(ClientNotices, ATakeBackWithdrawsTheResultAndItsBoardReportsNoCapture) {
    Scripted s;
    s.joinAs("white bob");
    const char* const beforeCapture = "rnbqkbnr ppp.pppp ........ ...p.... ....P... ........ PPPP.PPP RNBQKBNR";
    const char* const afterCapture = "rnbqkbnr ppp.pppp ........ ...P.... ........ ........ PPPP.PPP RNBQKBNR";
    boardFromText(s.board, afterCapture);
    s.deliver({frame(CH_DRAW_OFFER), frame(CH_GAME_OVER, {CH_WITHDRAW}),
               frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_RESIGNATION})});
    // CH_TAKEBACK must come before the board, since it marks the next board as a restoration. At
    // d5, index 27, a black pawn replaces a white one, which a plain comparison would report as a
    // capture. The exemption covers one board: the frame sent afterwards turns d5 white again and
    // is reported.
    s.deliver({frame(CH_TAKEBACK), frame(CH_BOARD, boardBytes(beforeCapture)), frame(CH_CHANGE_TURN, {WHITE})});
    EXPECT_EQ(boardToText(s.board), beforeCapture);
    EXPECT_TRUE(events.captures.empty());
    EXPECT_EQ(events.notices, (std::vector<int>{CH_DRAW_OFFER, CH_TAKEBACK}));
    EXPECT_EQ(s.client.gameOver, 0);
    EXPECT_EQ(s.client.drawOffered, 0);
    EXPECT_EQ(s.client.resultOutcome, -1);

    s.deliver({frame(CH_BOARD, boardBytes(afterCapture))});
    EXPECT_EQ(events.captures.size(), 1u) << "only the board right after the take-back restores";
}

TEST(ClientMessages, UnknownTypeClearsJoinedAndTheNextMessageCloses) {
    Scripted s;
    s.joinAs();
    // Both frames are counted but neither is acted on: the first clears joined, and the second
    // finds it cleared, so its text is dropped and the socket closed.
    EXPECT_EQ(s.deliver({frame(LAST_MESSAGE_TYPE + 1, Bytes(3000, 1)), frame(CH_TEXT, bytesOf("x"))}), 2);
    EXPECT_EQ(s.client.joined, 0);
    EXPECT_EQ(s.client.sock.fd, -1);
    EXPECT_TRUE(events.texts.empty());
}

TEST(ClientMessages, AllWaitingMessagesAreHandledInOneCall) {
    Scripted s;
    s.joinAs();
    EXPECT_EQ(s.deliver({frame(CH_TEXT, bytesOf("a")), frame(CH_TEXT, bytesOf("b")), frame(CH_CHANGE_TURN, {0})}), 3);
    // 0 is returned both when nothing is waiting and when the connection is gone, so a caller has
    // to look at sock.fd to tell them apart.
    EXPECT_EQ(s.client.recvMessage(0.001), 0);
    EXPECT_GE(s.client.sock.fd, 0) << "a quiet poll keeps the connection";
}

TEST(ClientMessages, PingQuitAndLostConnection) {
    {
        Scripted s;
        s.joinAs();
        // The payload is the time of sending, and ping becomes the time elapsed since then, close
        // to zero here.
        s.deliver({frame(CH_PING, doubleBytes(nowSeconds()))});
        EXPECT_GE(s.client.ping, 0.0);
        EXPECT_LT(s.client.ping, 1.0);
    }
    // A ping needs the eight bytes of a double. With seven the client closes the connection,
    // unlike the malformed boards, moves and results above, which it skips.
    const std::vector<Bytes> closing = {frame(CH_PING, Bytes(7, 0)), frame(CH_QUIT)};
    for (const Bytes& f : closing) {
        Scripted s;
        s.joinAs();
        EXPECT_EQ(s.deliver({f}), 0);
        EXPECT_EQ(s.client.sock.fd, -1);
        EXPECT_EQ(s.client.joined, 0);
    }
    Scripted s;
    s.joinAs();
    // The peer goes away after four bytes. The client shows the same signs as after CH_QUIT: a
    // return of 0 and fd at -1.
    ASSERT_TRUE(s.server.send({0, 0, 0, 8}));
    s.server.hangUp();
    EXPECT_EQ(s.client.recvMessage(1.0), 0);
    EXPECT_EQ(s.client.sock.fd, -1);
}

}  // namespace

namespace {

// The payload is nine bytes: two four-byte millisecond counts, white's first, then the running
// side in byte 8.
Bytes clockFrame(uint32_t white, uint32_t black, uint8_t running) {
    Bytes b(CLOCK_PAYLOAD_SIZE);
    encodeClock({white, black, running}, b.data());
    b[8] = running;  // also values encodeClock would never write
    return frame(CH_CLOCK, b);
}

// The clocks are kept for the window to show; a frame out of range changes nothing.
TEST(ClientClock, KeepsTheClocksItIsSentAndIgnoresAnyOther) {
    Scripted s;
    s.joinAs();
    EXPECT_EQ(s.client.hasClock, 0);
    struct Case {
        Bytes frame;
        bool kept;
        uint32_t white, black;
        int running;
    };
    // The cases share one client, so refused frames must leave the first case's values in place.
    // Lengths 8 and 10 fit neither the nine-byte frame nor the longer opening one. 0xFFFFFFFF is
    // accepted, so the counts use the full unsigned range.
    const Case cases[] = {
        {clockFrame(180000, 175500, BLACK), true, 180000, 175500, BLACK},
        {clockFrame(1, 2, 3), false, 180000, 175500, BLACK},
        {clockFrame(1, 2, 0xFF), false, 180000, 175500, BLACK},
        {frame(CH_CLOCK, Bytes(8, 0)), false, 180000, 175500, BLACK},
        {frame(CH_CLOCK, Bytes(10, 0)), false, 180000, 175500, BLACK},
        {clockFrame(0xFFFFFFFF, 0, CLOCK_SIDE_NONE), true, 0xFFFFFFFF, 0, CLOCK_SIDE_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.deliver({c.frame, frame(CH_TEXT, bytesOf("after"))}), 2);
        EXPECT_EQ(s.client.hasClock, 1);
        EXPECT_EQ(s.client.clockMillis[WHITE], c.white);
        EXPECT_EQ(s.client.clockMillis[BLACK], c.black);
        EXPECT_EQ(s.client.clockRunning, c.running);
    }
    EXPECT_EQ(s.client.joined, 1) << "the stream stays in step";
    // A stopped clock reads what it was sent; a new game forgets the clocks.
    EXPECT_DOUBLE_EQ(s.client.clockSecondsLeft(BLACK), 0.0);
    s.joinAs("black bob");
    EXPECT_EQ(s.client.hasClock, 0);
}

TEST(ClientClock, TheRunningSideCountsDownFromTheLastFrame) {
    Scripted s;
    s.joinAs();
    s.deliver({clockFrame(60000, 30000, WHITE)});
    // Moving the stamp back replaces a real wait: 60 s less 2.5 s is 57.5 s, with 0.1 s allowed
    // for the test's own running time. Black's clock is not running, so its 30 s must match
    // exactly.
    s.client.clockStamp = deadlineAfter(getTimeStamp(), -2.5);  // the frame came 2.5 s ago
    EXPECT_NEAR(s.client.clockSecondsLeft(WHITE), 57.5, 0.1);
    EXPECT_DOUBLE_EQ(s.client.clockSecondsLeft(BLACK), 30.0);
}

// The clock frame that opens a game also carries the time control; one
// whose control is beyond any server's bounds keeps the clocks only, and a new
// game forgets the control.
TEST(ClientClock, TheOpeningFrameGivesTheTimeControl) {
    // Both clocks start at the base time, so it is written three times: once for each side and
    // once in the control, which follows the nine clock bytes.
    auto opening = [](uint32_t base, uint32_t increment) {
        Bytes payload(CLOCK_START_PAYLOAD_SIZE);
        encodeClock({base, base, WHITE}, payload.data());
        encodeClockControl(base, increment, payload.data() + CLOCK_PAYLOAD_SIZE);
        return frame(CH_CLOCK, payload);
    };
    Scripted s;
    s.joinAs();
    EXPECT_FALSE(s.client.timeControl.timed());
    s.deliver({opening(180000, 2000), clockFrame(170000, 180000, BLACK)});
    EXPECT_EQ(s.client.timeControl, (TimeControl{180000, 2000}));
    EXPECT_EQ(s.client.clockMillis[WHITE], 170000u) << "a later nine-byte frame moves the clocks only";
    s.joinAs("black bob");
    EXPECT_FALSE(s.client.timeControl.timed());
    // One millisecond over the largest increment. The control is refused as a whole, though its
    // base is in range.
    s.deliver({opening(180000, uint32_t(MAX_INCREMENT_MILLIS) + 1), frame(CH_TEXT, bytesOf("after"))});
    EXPECT_FALSE(s.client.timeControl.timed());
    EXPECT_EQ(s.client.clockMillis[BLACK], 180000u);
    EXPECT_EQ(events.texts, std::vector<std::string>{"after"}) << "the stream stays in step";
}

TEST(ClientHello, KeepsTheFeaturesTheServerAnswers) {
    Scripted s;
    // -1 means no answer yet, which is distinct from an answer of 0, meaning no features.
    EXPECT_EQ(s.client.serverFeatures, -1);
    Bytes answer(4);
    encodeInt32(int32_t(FEATURE_WHOLE_GAME | FEATURE_CLOCK), answer.data());
    // The two-byte answer is ignored and the four-byte one kept. No join comes first, so the
    // client takes these answers before it has joined.
    s.deliver({frame(CH_HELLO, {1, 2}), frame(CH_HELLO, answer)});
    EXPECT_EQ(s.client.serverFeatures, long(FEATURE_WHOLE_GAME | FEATURE_CLOCK));
}

}  // namespace
