/*
 * Feeds UCI command lines to a session inside the test process and checks the lines it answers
 * through a callback. A small harness runs a list of commands, waits after each one for the search
 * to end and returns just that list's answers; the "d" command is the window on the session's
 * state, giving its FEN and its level. Moves and positions are checked against the chess library,
 * known perft counts and, where installed, Stockfish. Settings and position live in the session,
 * so the order of commands inside one test matters.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "chess/position.h"
#include "tests/support/scratch_dir.h"
#include "uci/session.h"

namespace {

using Lines = std::vector<std::string>;

// A session whose answers collect in `out`; every search is waited for, so
// the answers of a script come in a fixed order.
struct Script {
    // The list has to stand before the session: members are destroyed in reverse order, so a line
    // given while the session is being destroyed still has a list to go to.
    Lines out;
    // The callback holds this object's address, so a Script must stay where it was built: a copied
    // or moved one would still write to the first one's list.
    uci::Session session{[this](const std::string& line) { out.push_back(line); }};

    // The list is cleared first and returned by value, so a result holds only this call's answers
    // and outlives the next call.
    Lines run(const Lines& commands) {
        out.clear();
        for (const std::string& c : commands) {
            session.handle(c);
            session.waitForSearch();
        }
        return out;
    }
    // This goes through run, so it empties the list: answers still wanted must be copied before
    // asking for the FEN. An empty string means that no Fen line came.
    std::string fen() {
        const Lines lines = run({"d"});
        for (const std::string& l : lines)
            if (l.rfind("Fen: ", 0) == 0) return l.substr(5);
        return "";
    }
};

// A line without a blank comes back whole: rfind gives npos, and npos + 1 wraps round to 0.
std::string lastWord(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

// The bestmove of the answers, checked to be legal in fen.
void expectLegalBestMove(const Lines& out, const std::string& fen, const std::string& context) {
    // A fatal check in a helper leaves only the helper, so the calling test continues with its
    // next step. This one also guards the back() calls below.
    ASSERT_FALSE(out.empty()) << context;
    ASSERT_EQ(out.back().rfind("bestmove ", 0), 0u) << context << ": " << out.back();
    ChessPosition p;
    std::string error;
    ASSERT_TRUE(parseFen(fen, RuleSet::Standard, p, error)) << error;
    Move m;
    ASSERT_TRUE(parseUciMove(lastWord(out.back()), m)) << out.back();
    EXPECT_TRUE(isLegal(p, m)) << context << ": " << out.back() << " in " << fen;
    // The line before the bestmove must exist before it is indexed: a search reports at least one
    // info line ahead of its move.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2].rfind("info depth ", 0), 0u) << out[out.size() - 2];
}

TEST(UciSession, IdentifiesItselfAndAnswersReady) {
    Script s;
    const Lines out = s.run({"uci", "isready"});
    // Two id lines, seven options, uciok and readyok make 11.
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[0].rfind("id name chess-engine ", 0), 0u);
    EXPECT_EQ(out[1].rfind("id author ", 0), 0u);
    EXPECT_EQ(out[2], "option name UCI_Variant type combo default chess var chess var classic");
    EXPECT_EQ(out[3].rfind("option name Level type combo default 8 var classic var 1", 0), 0u);
    EXPECT_EQ(out[4], "option name Skill Level type spin default 8 min 1 max 8");
    EXPECT_EQ(out[5], "option name UCI_LimitStrength type check default false");
    // Ratings are indexed from 0 and levels from 1, so levelRatings[7] belongs to level 8, the
    // default and strongest rating.
    EXPECT_EQ(out[6], "option name UCI_Elo type spin default " + std::to_string(levelRatings[7].rating) + " min " +
                          std::to_string(levelRatings[0].rating) + " max " + std::to_string(levelRatings[7].rating));
    EXPECT_EQ(out[7], "option name Hash type spin default 16 min 1 max 1024");
    EXPECT_EQ(out[8], "option name Threads type spin default 1 min 1 max 1");
    EXPECT_EQ(out[9], "uciok");
    EXPECT_EQ(out[10], "readyok");
    // This goes to the session directly because run drops what handle returns.
    EXPECT_FALSE(s.session.handle("quit"));
}

struct PositionCase {
    const char* command;
    const char* fen;
};

// The counters show each rule at work. After e2e4 e7e5 e1e2 the half-move clock is 1, since only
// the king move follows the last pawn move, and White's castling rights are gone. When Black moves
// first, as in the last case, e8c8 raises the move number to 2 and e1g1 leaves it there, while the
// clock reaches 2.
const PositionCase positionCases[] = {
    {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"position startpos moves e2e4 e7e5 e1e2", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2"},
    {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
     "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
    {"position startpos moves e2e4 g8f6 e4e5 d7d5", "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
    {"position startpos moves e2e4 g8f6 e4e5 d7d5 e5d6", "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
    {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n", "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8 e1g1", "2kr3r/8/8/8/8/8/8/R4RK1 b - - 2 2"},
};

TEST(UciSession, PositionsWithMovesGiveTheirFen) {
    Script s;
    for (const PositionCase& c : positionCases) {
        // An accepted position is silent. One session serves all the cases, so each command must
        // also replace the whole of the position before it.
        EXPECT_TRUE(s.run({c.command}).empty()) << c.command;
        EXPECT_EQ(s.fen(), c.fen) << c.command;
    }
}

TEST(UciSession, PerftListsEachRootMove) {
    Script s;
    const Lines out = s.run({"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                             "go perft 2"});
    // The 48 legal root moves have a line each, then come a blank line and the total.
    ASSERT_EQ(out.size(), 48u + 3u);
    EXPECT_EQ(out[48], "");
    EXPECT_EQ(out[49], "Nodes searched: 2039");
    long sum = 0;
    // Each root line ends with the number of positions below that move, so the 48 numbers must add
    // up to the reported total.
    for (int i = 0; i < 48; ++i) sum += std::stol(lastWord(out[size_t(i)]));
    EXPECT_EQ(sum, 2039);
    // Looked up by its text, so the order of the root moves is left open.
    EXPECT_NE(std::find(out.begin(), out.end(), "e1g1: 43"), out.end());
}

TEST(UciSession, SearchesUnderEachLimit) {
    Script s;
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // The last case gives the clocks in the other order and a negative one for Black. A clock may
    // be below zero, unlike a depth, and here it is White, with 300 ms, who has to move.
    for (const char* go : {"go depth 3", "go nodes 5000", "go movetime 50", "go wtime 2000 btime 2000 winc 20 binc 20",
                           "go wtime 100 btime 100 movestogo 5", "go btime -5 wtime 300"}) {
        s.run({"position startpos"});
        expectLegalBestMove(s.run({go}), start, go);
    }
    const Lines mate = s.run({"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4"});
    // Exactly one info line and the move: the back-rank mate a1a8 is scored as mate in 1, counted
    // in moves.
    ASSERT_EQ(mate.size(), 2u);
    EXPECT_NE(mate[0].find("score mate 1"), std::string::npos) << mate[0];
    EXPECT_EQ(mate[1], "bestmove a1a8");
    const Lines promote = s.run({"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "go depth 4"});
    EXPECT_EQ(promote.back(), "bestmove a7a8q");
    // These moves are the fool's mate, so White has no legal move and the answer is the null move
    // 0000.
    const Lines mated = s.run({"position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 2"});
    EXPECT_EQ(mated.back(), "bestmove 0000");
}

// With 100 ms on the clock the move comes well within it, at the strongest
// level, from the start and from a middle game with many moves.
TEST(UciSession, AShortClockIsAnsweredWithinIt) {
    Script s;
    for (const char* position : {"position startpos",
                                 "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
        s.run({position});
        // The clock starts after the position is set, and run returns only when the search is
        // over, so the time measured covers the whole answer to "go". The bound is 60 ms out of
        // the 100 available.
        const auto start = std::chrono::steady_clock::now();
        const Lines out = s.run({"go wtime 100 btime 100"});
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u) << out.back();
        EXPECT_LT(took, std::chrono::milliseconds(60)) << position;
    }
}

TEST(UciSession, StopEndsAnInfiniteSearch) {
    Script s;
    // These commands bypass run, which would wait for the infinite search before "stop" could be
    // sent.
    s.session.handle("position startpos");
    s.session.handle("go infinite");
    s.session.handle("isready");
    s.session.handle("stop");
    // The list is read with no wait in between, so the bestmove must be out by the time handle
    // returns from "stop". The readyok comes first, which means that the session answers while
    // searching and that no info line goes ahead of it.
    ASSERT_GE(s.out.size(), 3u);
    EXPECT_EQ(s.out[0], "readyok");
    EXPECT_EQ(s.out.back().rfind("bestmove ", 0), 0u);
}

TEST(UciSession, ClassicVariantPlaysTheGamesOwnRules) {
    Script s;
    // The variant is set before the position because the moves are played under the rules then in
    // force. Here a7a8 needs no promotion letter and the pawn stays a pawn on a8.
    s.run({"setoption name UCI_Variant value classic", "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8"});
    EXPECT_EQ(s.fen(), "P7/7k/8/8/8/8/8/K7 b - - 0 1");
    s.run({"position startpos"});
    // The start position has 20 root moves, at 0 to 19, and a blank line at 20, so the total is at
    // 21. It is the count of ordinary chess: the two rule sets do not differ in it this early.
    EXPECT_EQ(s.run({"go perft 4"})[21], "Nodes searched: 197281");
    // The level called classic is a separate setting from the variant of that name.
    s.run({"position startpos", "setoption name Level value classic"});
    const Lines out = s.run({"go depth 1"});
    EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u);
    // The variant outlasts each "position", so it has to be set back before chess rules apply
    // again.
    s.run({"setoption name UCI_Variant value chess", "position startpos moves e2e4 e7e5 e1e2"});
    EXPECT_EQ(s.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2");
}

struct BadCommand {
    const char* line;
    const char* says;  // part of the info string
};

// Only the part of the message that matters is listed. Moves are numbered from 1, so the second
// e2e4 is reported as move 2. Numbers are tried just outside their ranges, such as depth 65
// against a top of 64, and one is far too long for an integer type.
const BadCommand badCommands[] = {
    {"frobnicate", "unknown command \"frobnicate\""},
    {"\x01\xff", "unknown command"},
    {"position", "position needs startpos or fen"},
    {"position middlegame", "position needs startpos or fen"},
    {"position startpos foo", "expected \"moves\""},
    {"position startpos moves e2e5", "move 1 \"e2e5\" is not legal"},
    {"position startpos moves e2e4 e2e4", "move 2 \"e2e4\" is not legal"},
    {"position startpos moves e7e8x", "move 1 \"e7e8x\""},
    {"position startpos moves e2e4 zz", "move 2 \"zz\""},
    {"position fen", "FEN needs 2 to 6 fields, not 0"},
    {"position fen 8/8/8 w - - 0 1", "3 ranks instead of 8"},
    {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1", "black has 0 kings"},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 1 moves", "FEN needs 2 to 6 fields, not 7"},
    {"go depth", "go depth needs a number"},
    {"go depth -1", "go depth needs a whole number"},
    {"go depth 65", "from 0 to 64"},
    {"go nodes 99999999999999999999999", "go nodes needs a whole number"},
    {"go movetime abc", "go movetime needs a whole number"},
    {"go perft 0", "go perft needs a depth"},
    {"go perft 11", "go perft needs a whole number from 0 to 10"},
    {"go sideways", "unknown go parameter \"sideways\""},
    {"go searchmoves e2e4", "searchmoves"},
    {"go ponder wtime 1000", "go ponder is not supported"},
    {"setoption name UCI_Variant value atomic", "UCI_Variant is chess or classic"},
    {"setoption name Level value 9", "unknown level \"9\""},
    {"setoption name Ponder value true", "unknown option \"Ponder\""},
    {"setoption name Skill Level value 0", "Skill Level is a whole number from 1 to 8"},
    {"setoption name Skill Level value 9", "not \"9\""},
    {"setoption name Skill Level value classic", "Skill Level is a whole number"},
    {"setoption name Hash value 0", "Hash is a whole number from 1 to 1024"},
    {"setoption name UCI_LimitStrength value yes", "UCI_LimitStrength is true or false, not \"yes\""},
    {"setoption name UCI_Elo value 99", "UCI_Elo is a whole number from "},
    {"setoption name UCI_Elo value 9999", "not \"9999\""},
    {"setoption name Threads value 2", "Threads is 1"},
    {"setoption name value 3", "setoption needs"},
    {"setoption name Skill Level value", "setoption needs"},
    {"setoption name", "setoption needs"},
};

TEST(UciSession, MalformedInputGetsOneInfoStringAndChangesNothing) {
    Script s;
    // The session starts from a position other than the start, so a refused "position startpos
    // ..." that had reset the board would show in the FEN.
    s.run({"position startpos moves d2d4"});
    const std::string before = s.fen();
    for (const BadCommand& c : badCommands) {
        const Lines out = s.run({c.line});
        // One line also means that a refused "go" started no search, since that would add a
        // bestmove.
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << out[0];
        EXPECT_NE(out[0].find(c.says), std::string::npos) << c.line << " gave: " << out[0];
        // A list of moves that fails at its second move must not leave the first one played.
        EXPECT_EQ(s.fen(), before) << c.line;
    }
    // Blank lines and "debug on" are not errors and get no answer at all.
    EXPECT_TRUE(s.run({"", "   ", "debug on"}).empty());
}

// The options interfaces set before a game are taken without a word.
TEST(UciSession, TakesTheOptionsInterfacesSet) {
    Script s;
    EXPECT_TRUE(s.run({"setoption name Skill Level value 3", "setoption name Hash value 64",
                       "setoption name Threads value 1", "setoption name Skill Level value 8"})
                    .empty());
    const Lines out = s.run({"position startpos", "go depth 1"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().rfind("bestmove ", 0), 0u) << out.back();
}

// UCI_Elo picks the nearest level while UCI_LimitStrength is on; off, the
// Skill Level plays again.
TEST(UciSession, LimitStrengthPlaysTheLevelNearestTheRating) {
    Script s;
    // Reads the level in force from the "d" output, and gives an empty string when it has no such
    // line.
    auto level = [&s] {
        for (const std::string& l : s.run({"d"}))
            if (l.rfind("Level: ", 0) == 0) return l.substr(7);
        return std::string();
    };
    EXPECT_EQ(level(), levelLabel(levels[8]));
    // Index 2 is the rating of level 3. Ten points above it still has to be nearest to that level,
    // which needs the next rating to be more than 20 points higher.
    const LevelRating& third = levelRatings[2];
    s.run({"setoption name Skill Level value 6", "setoption name UCI_Elo value " + std::to_string(third.rating + 10)});
    EXPECT_EQ(level(), levelLabel(levels[6])) << "UCI_Elo waits for UCI_LimitStrength";
    // The rating set while the limit was off has been remembered and takes effect now, without
    // being sent again.
    s.run({"setoption name UCI_LimitStrength value true"});
    EXPECT_EQ(level(), levelLabel(levels[3]));
    // With the limit on, a new rating changes the level at once.
    s.run({"setoption name UCI_Elo value " + std::to_string(levelRatings[0].rating)});
    EXPECT_EQ(level(), levelLabel(levels[1]));
    // Skill Level 6 was kept all along, although two other levels have played since it was set.
    s.run({"setoption name UCI_LimitStrength value false"});
    EXPECT_EQ(level(), levelLabel(levels[6]));
}

// The engine plays itself as a match runner drives it: the whole game in
// "position startpos moves ...", and the clocks in "go".
TEST(UciSession, PlaysAGameDrivenLikeAMatchRunner) {
    Script s;
    s.run({"ucinewgame", "setoption name Level value 4"});
    // Each move is added with a blank before it, so the text can follow " moves" directly, and
    // that word is left out while no move has been played.
    std::string moves;
    // This board is kept apart from the session and advanced with its answers, so an illegal move
    // or a drift between the two shows up.
    ChessPosition p = startPosition(RuleSet::Standard);
    auto position = [&] { return "position startpos" + (moves.empty() ? "" : " moves" + moves); };
    for (int ply = 0; ply < 40 && gameState(p) == GameState::Playing; ++ply) {
        const Lines out = s.run({position(), "go wtime 1000 btime 1000 winc 10 binc 10"});
        ASSERT_FALSE(out.empty());
        Move m;
        ASSERT_TRUE(parseUciMove(lastWord(out.back()), m)) << out.back();
        ASSERT_TRUE(applyMove(p, m)) << out.back() << " in " << fenOf(p);
        moves += " " + lastWord(out.back());
    }
    // The loop ends with its last move not yet sent, so the full game goes to the session once
    // more before the FENs are compared.
    s.run({position()});
    EXPECT_EQ(s.fen(), fenOf(p));
}

// After random legal games our "d" gives Stockfish's FEN, ply for ply.
TEST(UciSession, DisplayGivesStockfishsFen) {
    const char* stockfish = "/usr/games/stockfish";
    if (access(stockfish, X_OK) != 0) GTEST_SKIP() << "stockfish is not installed (scripts/deps.sh installs it)";
    // The seed is fixed and the generator's sequence is set by the C++ standard, so every run
    // plays the same games. The remainder below keeps that true, where a library distribution
    // could differ between implementations.
    std::mt19937 random(7);
    Script s;
    std::string script;
    Lines ours;
    for (int game = 0; game < 30; ++game) {
        ChessPosition p = startPosition(RuleSet::Standard);
        std::string moves;
        for (int ply = 0; ply < 160 && gameState(p) == GameState::Playing; ++ply) {
            const std::vector<Move> legal = legalMoves(p);
            const Move m = legal[random() % legal.size()];
            applyMove(p, m);
            moves += " " + uciMoveText(m);
            // Positions are taken after every 20th ply and at the end of a game: a game that lasts
            // all 160 plies gives 8 of them.
            if (ply % 20 == 19 || gameState(p) != GameState::Playing) {
                const std::string command = "position startpos moves" + moves;
                s.run({command});
                // Our FEN and Stockfish's commands are added together, so entry i of both lists is
                // about the same position.
                ours.push_back(s.fen());
                script += command + "\nd\n";
            }
        }
    }
    // popen opens a pipe in one direction only, so the commands go in through a file and the pipe
    // carries the answers.
    const std::string path = scratchDir() + "stockfish-script.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs((script + "quit\n").c_str(), f);
    std::fclose(f);
    FILE* sf = popen((std::string(stockfish) + " < " + path).c_str(), "r");
    ASSERT_NE(sf, nullptr);
    Lines theirs;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, sf)) {
        std::string line(buf);
        // The length drops the line ending: if the last other character is at index n, the text
        // from index 5 to n has n - 4 characters. For "Fen: 8/8" n is 7, which gives 3.
        if (line.rfind("Fen: ", 0) == 0) theirs.push_back(line.substr(5, line.find_last_not_of("\r\n") - 4));
    }
    pclose(sf);
    // This must be fatal, because the loop below indexes both lists by the size of ours.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "position " << i;
}

}  // namespace
