/*
 * Drives a UCI engine client through a scripted shell engine, whose last argument picks its
 * behaviour, and then through real engines. The client tests share one order of calls: start does
 * the handshake, then options, newGame and bestMove follow, and a failure comes back as false with
 * its reason in the error text. Moves from the real engines are judged by the chess rules on a
 * board the test keeps itself. The last two tests need no process: they compare the commands
 * written and the replies read as plain strings.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "chess/position.h"
#include "uci/engine_client.h"
#include "uci/engine_reply.h"

namespace {

// Long enough for a shell to start on a busy machine, short enough that the
// cases that wait it out stay quick.
constexpr int SHORT_ANSWER_MS = 1500;

// The shell is named in the command, so the script itself needs no execute permission.
std::string fake(const std::string& mode) { return std::string("/bin/sh ") + FAKE_ENGINE + " " + mode; }

// A bad FEN is recorded as a failed check but does not end the calling test, which goes on with
// whatever parseFen left in p.
ChessPosition fromFen(const std::string& fen) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, RuleSet::Standard, p, error)) << error;
    return p;
}

// Only the text is parsed: with no position at hand, an illegal move passes here. A text that
// fails to parse is still pushed, so the list keeps the length of its input.
std::vector<Move> moves(const std::vector<std::string>& texts) {
    std::vector<Move> list;
    for (const std::string& t : texts) {
        Move m;
        EXPECT_TRUE(parseUciMove(t, m)) << t;
        list.push_back(m);
    }
    return list;
}

TEST(EngineClient, HandshakeReadsNameAndOptions) {
    uci::EngineClient engine(SHORT_ANSWER_MS);
    std::string error;
    ASSERT_TRUE(engine.start(fake("good"), error)) << error;
    EXPECT_EQ(engine.name(), "Fake Engine 1.0");
    // With a second argument the question is about a value as well: UCI_Variant is offered, yet
    // the answer for "atomic" is no.
    EXPECT_TRUE(engine.offers("UCI_Variant", "classic"));
    EXPECT_TRUE(engine.offers("Skill Level"));
    EXPECT_FALSE(engine.offers("UCI_Variant", "atomic"));
    EXPECT_TRUE(engine.setOption("Skill Level", "3", error)) << error;
    // An option the engine does not offer is refused without ending the engine.
    EXPECT_FALSE(engine.setOption("Hash", "16", error));
    EXPECT_EQ(error, "Fake Engine 1.0 has no option \"Hash\"");
    EXPECT_TRUE(engine.newGame(error)) << error;
    EXPECT_TRUE(engine.running());
}

// An empty answer marks a case that must fail, and errorPart is compared only then.
struct MoveCase {
    const char* mode;
    const char* fen;  // "" for the start position
    std::vector<std::string> played;
    const char* answer;  // the move expected, or "" when it must fail
    const char* errorPart;
};

TEST(EngineClient, MovesAreCheckedAgainstTheRules) {
    // The promote mode gives a7a8q in both of its cases: legal with a white pawn on a7, illegal
    // from the start position, so the verdict has to come from the position. In the second case
    // e7e5 is legal only once e2e4 has been applied.
    const MoveCase cases[] = {
        {"good", "", {}, "e2e4", ""},
        {"good", "", {"e2e4"}, "e7e5", ""},
        {"noisy", "", {}, "e2e4", ""},  // info lines and unknown lines are passed over
        {"promote", "8/P7/8/8/8/7k/8/7K w - - 0 1", {}, "a7a8q", ""},
        {"illegal", "", {}, "", "answered the illegal move \"e2e5\""},
        {"crash", "", {}, "", "Fake Engine 1.0: stopped before its bestmove"},
        {"promote", "", {}, "", "illegal move \"a7a8q\""},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.fen);
        // Each case gets its own client, because a failing case leaves its engine stopped.
        uci::EngineClient engine(SHORT_ANSWER_MS);
        std::string error;
        ASSERT_TRUE(engine.start(fake(c.mode), error)) << error;
        ASSERT_TRUE(engine.newGame(error)) << error;
        const ChessPosition start = *c.fen ? fromFen(c.fen) : startPosition(RuleSet::Standard);
        uci::GoClock clock;
        clock.moveTimeMs = 10;
        Move move;
        // The starting position and the moves played are passed apart, so the answer is for the
        // side to move after those moves, not for the side to move in start.
        const bool ok = engine.bestMove(start, moves(c.played), clock, move, error);
        if (*c.answer) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(uciMoveText(move), c.answer);
            EXPECT_TRUE(engine.running());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            // A failed engine is stopped and asked for nothing more.
            EXPECT_FALSE(engine.running());
            EXPECT_FALSE(engine.bestMove(start, {}, clock, move, error));
        }
    }
}

// Start fails at different stages here: the program cannot be run, the command is empty, or the
// handshake is not answered. The last case waits out the full 1500 ms, which the message gives as
// 1.5 s.
TEST(EngineClient, StartFailuresSayWhy) {
    const struct {
        const char* command;
        const char* errorPart;
    } cases[] = {
        {"/nonexistent/engine", "cannot run \"/nonexistent/engine\""},
        {"", "no command given"},
        {"/bin/sh " FAKE_ENGINE " silent", "no uciok within 1.5 s"},
    };
    for (const auto& c : cases) {
        uci::EngineClient engine(SHORT_ANSWER_MS);
        std::string error;
        EXPECT_FALSE(engine.start(c.command, error)) << c.command;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_FALSE(engine.running());
    }
}

// The same script meets two limits. Its readyok must come later than 300 ms and sooner than 3 *
// 1500 = 4500 ms for both halves to hold.
TEST(EngineClient, SlowReadyokIsWaitedForUpToTheAnswerTime) {
    std::string error;
    uci::EngineClient patient(3 * SHORT_ANSWER_MS);
    ASSERT_TRUE(patient.start(fake("slowready"), error)) << error;
    EXPECT_TRUE(patient.newGame(error)) << error;

    // The limit covers the handshake too, so the script has to start and give its uciok within 300
    // ms before its readyok can be late.
    uci::EngineClient hasty(300);
    ASSERT_TRUE(hasty.start(fake("slowready"), error)) << error;
    EXPECT_FALSE(hasty.newGame(error));
    EXPECT_EQ(error, "Fake Engine 1.0: no readyok within 0.3 s");
}

TEST(EngineClient, PlaysAgainstChessEngine) {
    uci::EngineClient engine;
    std::string error;
    ASSERT_TRUE(engine.start(CHESS_ENGINE, error)) << error;
    // A search from position 0 backwards can match only at the start, so this tests a prefix and
    // lets anything follow the name.
    EXPECT_EQ(engine.name().rfind("chess-engine", 0), 0u) << engine.name();
    EXPECT_TRUE(engine.offers("UCI_Variant", "classic"));
    ASSERT_TRUE(engine.newGame(error)) << error;
    uci::GoClock clock;
    clock.timeMs[WHITE] = clock.timeMs[BLACK] = 2000;
    Move move;
    ASSERT_TRUE(engine.bestMove(startPosition(RuleSet::Standard), moves({"e2e4"}), clock, move, error)) << error;
    // The answer is Black's reply, so it is judged on a board where e2e4 has already been played.
    ChessPosition after = startPosition(RuleSet::Standard);
    applyMove(after, moves({"e2e4"})[0]);
    EXPECT_TRUE(isLegal(after, move));
}

// Why the game between two engines ended, or "" while it goes on.
std::string gameEnd(const ChessPosition& p, const std::vector<ChessPosition>& seen) {
    // Mate is asked first, so a mate given on the hundredth half move counts as mate and not as a
    // fifty-move draw.
    if (gameState(p) == GameState::Checkmate) return "checkmate";
    if (gameState(p) == GameState::Stalemate) return "stalemate";
    if (deadPosition(p)) return "dead position";
    // The clock counts half moves, so 100 is fifty moves by each side.
    if (p.halfMoveClock >= 100) return "fifty moves";
    int repeats = 0;
    // The caller has already put p in seen, so p matches itself once and a total of 3 means two
    // earlier occurrences.
    for (const ChessPosition& q : seen) repeats += samePlacement(p, q);
    return repeats >= 3 ? "threefold repetition" : "";
}

TEST(EngineClient, ChessEngineAgainstStockfishPlaysToTheEnd) {
    const char* stockfish = "/usr/games/stockfish";
    if (access(stockfish, X_OK) != 0) GTEST_SKIP() << "stockfish is not installed at " << stockfish;
    uci::EngineClient ours, theirs;
    std::string error;
    ASSERT_TRUE(ours.start(CHESS_ENGINE, error)) << error;
    ASSERT_TRUE(theirs.start(stockfish, error)) << error;
    ASSERT_TRUE(theirs.setOption("UCI_LimitStrength", "true", error)) << error;
    ASSERT_TRUE(theirs.setOption("UCI_Elo", "1320", error)) << error;
    // The && stops at the first failure, so error still holds that engine's reason.
    ASSERT_TRUE(ours.newGame(error) && theirs.newGame(error)) << error;
    const ChessPosition start = startPosition(RuleSet::Standard);
    ChessPosition position = start;
    std::vector<Move> played;
    // The start position is in the list from the beginning, so a return to it counts as a
    // repetition.
    std::vector<ChessPosition> seen{position};
    uci::GoClock clock;
    clock.moveTimeMs = 20;
    // The fifty-move rule ends any game long before this; it only bounds a fault.
    constexpr int MAX_PLIES = 1200;
    std::string end;
    while (end.empty() && int(played.size()) < MAX_PLIES) {
        uci::EngineClient& mover = position.toMove == WHITE ? ours : theirs;
        Move move;
        // Both engines get the whole game from the start position on each turn, so neither depends
        // on having seen the other's moves.
        ASSERT_TRUE(mover.bestMove(start, played, clock, move, error)) << error;
        ASSERT_TRUE(applyMove(position, move));
        played.push_back(move);
        seen.push_back(position);
        end = gameEnd(position, seen);
    }
    EXPECT_FALSE(end.empty()) << "no end after " << played.size() << " plies";
    std::cout << "chess-engine against stockfish: " << end << " after " << played.size() << " plies\n";
}

// An xboard interface plays chess-engine through Debian's UCI to xboard adapter.
TEST(EngineClient, ChessEngineAnswersXboardThroughPolyglot) {
    const char* polyglot = "/usr/games/polyglot";
    if (access(polyglot, X_OK) != 0) GTEST_SKIP() << "polyglot is not installed at " << polyglot;
    uci::ChildProcess adapter;
    std::string error;
    ASSERT_TRUE(adapter.start({polyglot, "-noini", "-ec", CHESS_ENGINE}, error)) << error;
    // "st 1" sets one second a move, and the user's e2e4 leaves the engine to answer as Black.
    for (const char* line : {"xboard", "protover 2", "new", "st 1", "usermove e2e4"})
        ASSERT_TRUE(adapter.writeLine(line)) << line;
    std::string line, answer;
    // The wait applies to each line, not to the whole exchange. Lines other than a move are passed
    // over, and a timeout or an end of output leaves answer empty, which the parse below then
    // reports.
    while (answer.empty() && adapter.readLine(line, uci::DEFAULT_ANSWER_MS) == uci::ReadResult::Line)
        if (line.rfind("move ", 0) == 0) answer = line.substr(5);
    Move move;
    ASSERT_TRUE(parseUciMove(answer, move)) << "polyglot said no move";
    ChessPosition after = startPosition(RuleSet::Standard);
    applyMove(after, moves({"e2e4"})[0]);
    EXPECT_TRUE(isLegal(after, move)) << answer;
}

TEST(EngineClient, CommandsItSends) {
    ChessPosition start = startPosition(RuleSet::Standard);
    EXPECT_EQ(uci::positionCommand(start, {}), "position startpos");
    EXPECT_EQ(uci::positionCommand(start, moves({"e2e4", "e7e5"})), "position startpos moves e2e4 e7e5");
    const std::string fen = "8/P7/8/8/8/7k/8/7K w - - 0 1";
    EXPECT_EQ(uci::positionCommand(fromFen(fen), moves({"a7a8n"})), "position fen " + fen + " moves a7a8n");
    uci::GoClock clock;
    clock.moveTimeMs = 250;
    EXPECT_EQ(uci::goCommand(clock), "go movetime 250");
    // moveTimeMs is still 250 here, so the expected text also shows that set clocks take
    // precedence over a fixed move time.
    clock.timeMs[WHITE] = 60000, clock.timeMs[BLACK] = 59000, clock.incrementMs[WHITE] = clock.incrementMs[BLACK] = 2000;
    EXPECT_EQ(uci::goCommand(clock), "go wtime 60000 btime 59000 winc 2000 binc 2000");
}

TEST(EngineReply, ReadsTheLinesTheDriverUses) {
    using R = uci::EngineReply;
    // A known word in the wrong shape is Other, not an error: "readyok now" has a word too many
    // and "bestmove" one too few. Names lose their outer blanks and keep the inner ones, so "  A
    // B " is read as "A  B".
    const struct {
        const char* line;
        R::Kind kind;
        const char* text;
    } cases[] = {
        {"uciok", R::UciOk, ""},
        {"readyok", R::ReadyOk, ""},
        {"readyok now", R::Other, ""},
        {"id name Stockfish 16.1", R::IdName, "Stockfish 16.1"},
        {"id  name   A  B ", R::IdName, "A  B"},
        {"id name", R::Other, ""},
        {"bestmove e2e4 ponder e7e5", R::BestMove, "e2e4"},
        {"bestmove", R::Other, ""},
        {"info depth 3 pv e2e4", R::Info, ""},
        {"option name Skill Level type spin default 20 min 0 max 20", R::Option, "Skill Level"},
        {"option type spin", R::Other, ""},
        {"", R::Other, ""},
    };
    for (const auto& c : cases) {
        const R r = uci::readEngineReply(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        EXPECT_EQ(r.text, c.text) << c.line;
    }
    // A value may hold blanks: "three check" runs from its var to the end of the line, as "chess"
    // runs up to the next var.
    const R combo = uci::readEngineReply("option name UCI_Variant type combo default chess var chess var three check");
    EXPECT_EQ(combo.type, "combo");
    EXPECT_EQ(combo.defaultValue, "chess");
    EXPECT_EQ(combo.vars, (std::vector<std::string>{"chess", "three check"}));
}

}  // namespace
