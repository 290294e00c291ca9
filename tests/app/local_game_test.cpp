// A local game against the real server, without a window: the computer plays
// both sides until the server's rules end the game, the record holds every
// move and the result, a rematch starts the next game at once, and a
// take-back goes back one move on the board and in the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "game/computer_player.h"
#include "game/connect.h"
#include "game/game_actions.h"
#include "game/game_record.h"
#include "game/handlers.h"
#include "game/session.h"
#include "game/visual_message.h"
#include "chess/rules.h"
#include "game/outgoing.h"
#include "game/promotion.h"
#include "tests/net/server_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

// The rules of the next fixture's server (a suite sets them before its tests).
RuleSet serverRules = DEFAULT_RULES;

class LocalGame : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = scratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        localGame = 1;
        ai = computerBoth = 0;
        initBoard(board);
        join(0, &board, "Player 1");
        join(1, nullptr, "Player 2");
        attachGameHandlers(1);
        ASSERT_TRUE(pollUntil([] { return clients[0].joined && clients[1].joined; }, 5));
    }
    void TearDown() override {
        for (ChessClient& c : clients) c.sock.close();
        releaseMessage();
    }

    // Connects client i as start-up does, once the server thread listens.
    void join(int i, ChessPiece (*shown)[64], const char* name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            clients[i].sock.close();
            // A socket whose connection failed cannot be used again.
            clients[i] = ChessClient(shown, name, nullptr, nullptr, nullptr, nullptr);
            connectClient(clients[i], "127.0.0.1", running.server.port);
            if (clients[i].awaitingJoin) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the server does not listen";
    }

    // Polls both clients as the timer does, with the computer's pause between
    // moves skipped, until `done` or `seconds` have passed.
    template <class Done>
    static bool pollUntil(Done done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            clients[0].recvMessage(0.0005);
            clients[1].recvMessage(0.001);
            if (done()) return true;
            clients[0].animating = 0;
            clients[0].animStart.tv_sec -= 10;
            computerPlayerTick();
        }
        return false;
    }

    RunningServer running{[](ChessServer& s) {
        s.allowTakeBack = true;
        s.rules = serverRules;
    }};
};

TEST_F(LocalGame, ComputerAgainstComputerEndsOnItsOwnAndTheRematchStartsTheNext) {
    computerBoth = 1;
    ASSERT_TRUE(pollUntil([] { return clients[0].resultOutcome >= 0; }, 120)) << "the game did not end";
    const GameRecord game = currentRecord();  // a copy: the rematch starts another
    EXPECT_NE(game.result, "*");
    EXPECT_GT(game.moves.size(), 10u);
    GameRecord saved;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), saved, error)) << error;
    EXPECT_EQ(saved.moves.size(), game.moves.size());
    EXPECT_EQ(saved.result, game.result);

    // The computer stays still after the end; one key asks both sides for the rematch.
    const int turns = clients[0].turnChanges;
    pollUntil([] { return false; }, 0.3);
    EXPECT_EQ(clients[0].turnChanges, turns);
    const Team before = clients[0].team;
    rematchKey();
    ASSERT_TRUE(pollUntil([] { return clients[0].resultOutcome < 0; }, 5)) << "no new game";
    EXPECT_NE(clients[0].team, before) << "the sides swap";
    ASSERT_TRUE(pollUntil([] { return currentRecord().moves.size() >= 2; }, 30)) << "the computer plays on";
    EXPECT_EQ(currentRecord().round, std::to_string(std::stoi(game.round) + 1));
}

TEST_F(LocalGame, TakeBackRestoresTheBoardAndTheRecord) {
    computerBoth = 1;
    ASSERT_TRUE(pollUntil([] { return currentRecord().moves.size() >= 3; }, 30));
    computerBoth = 0;
    pollUntil([] { return false; }, 0.3);  // the last move's answer settles
    const size_t moves = currentRecord().moves.size();
    Board expected;
    std::memcpy(expected, currentRecord().start.board, sizeof(Board));
    for (size_t i = 0; i + 1 < moves; ++i) {
        const BoardMove& m = currentRecord().moves[i];
        movePiece(expected, m.fromRow, m.fromCol, m.toRow, m.toCol);
    }
    computerBoth = 1;
    takeBackKey();
    EXPECT_EQ(computerBoth, 0) << "the computer waits to be asked again";
    ASSERT_TRUE(pollUntil([&] { return currentRecord().moves.size() == moves - 1; }, 5));
    ASSERT_TRUE(pollUntil([&] { return std::memcmp(board, expected, sizeof(Board)) == 0; }, 5))
        << "the board is the position before the move";
    GameRecord saved;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), saved, error)) << error;
    EXPECT_EQ(saved.moves.size(), moves - 1);
    const Team mover = (moves - 1) % 2 == 0 ? WHITE : BLACK;
    EXPECT_EQ(clients[0].turn, mover) << "the side of the taken-back move is on turn again";
}

class StandardLocalGame : public LocalGame {
protected:
    static void SetUpTestSuite() { serverRules = RuleSet::Standard; }
    static void TearDownTestSuite() { serverRules = DEFAULT_RULES; }

    // Plays a move through the client of the side on turn and waits for the turn to pass.
    static void play(const char* san) {
        BoardMove m;
        std::string error;
        ASSERT_TRUE(fromSan(board, clients[0].turn, san, m, error)) << san << ": " << error;
        const int turns = clients[0].turnChanges;
        sendMove(clientFor(clients[0].turn), m.fromRow, m.fromCol, m.toRow, m.toCol);
        ASSERT_TRUE(pollUntil([turns] { return clients[0].turnChanges > turns; }, 5)) << san;
    }
};

// The pawn's move to the last row waits for its piece: n makes it a knight, on
// the server's board, the board shown and the record.
TEST_F(StandardLocalGame, PromotionTakesThePieceOfItsKey) {
    ASSERT_TRUE(pollUntil([] { return clients[0].rules == int(RuleSet::Standard); }, 5)) << "no rules frame";
    for (const char* san : {"a4", "b5", "axb5", "a6", "bxa6", "Bb7", "axb7", "Nc6"}) play(san);
    // b7 takes the rook on a8, as a click on a8 asks for the piece.
    pendingPromotion() = {true, 1, 1, 0, 0, WHITE};
    for (unsigned char other : {'x', 'Q', 'R', 'B', 'N', 'k'}) EXPECT_EQ(promotionPieceOfKey(other), EMPTY) << other;
    ASSERT_TRUE(sendPendingPromotion(promotionPieceOfKey('n')));
    EXPECT_FALSE(pendingPromotion().waiting);
    EXPECT_FALSE(sendPendingPromotion(QUEEN)) << "the move went out once";
    ASSERT_TRUE(pollUntil([] { return board[0].kind == KNIGHT && board[0].team == WHITE; }, 5))
        << "the knight stands on a8";
    play("Nf6");  // the record learns the piece chosen from the board after it
    EXPECT_EQ(recordedMoves()[8], "bxa8=N");
    GameRecord saved;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), saved, error)) << error;
    EXPECT_EQ(saved.moves[8].promotion, KNIGHT);
    EXPECT_EQ(saved.start.rules, RuleSet::Standard);
}

// An outside engine plays both sides until it answers a move that is not
// legal (the fake engine knows only e2e4 and e7e5): one message, the computer
// player off, and the game goes on by hand.
TEST_F(StandardLocalGame, AnOutsideEnginePlaysUntilItFailsAndTheGameGoesOn) {
    ASSERT_TRUE(pollUntil([] { return clients[0].rules == int(RuleSet::Standard); }, 5)) << "no rules frame";
    const RuleSet rules = RuleSet::Standard;
    startComputerEngine(uci::EngineSetup{std::string("/bin/sh ") + FAKE_ENGINE + " good", {}, 1500}, &rules);
    EXPECT_TRUE(computerEngineInUse());
    computerBoth = 1;
    ASSERT_TRUE(pollUntil([] { return computerPlayerName() == "Fake Engine 1.0"; }, 5)) << "no greeting";
    ASSERT_TRUE(pollUntil([] { return computerBoth == 0; }, 10)) << "the failure was not seen";
    EXPECT_EQ(recordedMoves(), (std::vector<std::string>{"e4", "e5"}));
    ASSERT_NE(vm, nullptr);
    const std::string message = vm->text;
    EXPECT_EQ(message.find("The engine failed: Fake Engine 1.0: answered the illegal move \"e7e5\" in "
                           "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq "), 0u) << message;
    EXPECT_NE(message.find("; the computer player is off"), std::string::npos) << message;
    EXPECT_FALSE(computerEngineInUse());
    EXPECT_EQ(computerPlayerName(), computerLevel.name) << "the level row shows the level again";
    play("Nf3");
}

}  // namespace
