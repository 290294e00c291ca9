/*
 * Checks the computer player from its levels down to its search: parsing and rating of levels,
 * generated moves against the legal ones, forced wins, winning captures, resigning, stopping and
 * the draw rules. Positions come from text or random play and are turned into a compact::Position
 * where the engine is called directly. Most tests go through chooseMove, which takes a level and a
 * SearchContext with the seed, the stop flag and the draw history; engine::search is called where
 * a test sets single limits itself. Forced wins are confirmed by lost and wins, which call each
 * other and use no engine search.
 */
#include "chess/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chess/ai.h"
#include "chess/draws.h"
#include "chess/evaluation.h"
#include "chess/move_list.h"
#include "chess/rules.h"
#include "chess/search.h"
#include "chess/transposition.h"
#include "tests/support/board_text.h"
#include "tests/support/random_play.h"

// Every engine search here is limited by depth or nodes, never by a clock, so
// that each run sees the same moves.

namespace {

using MoveSet = std::set<std::pair<int, int>>;

// Built on the first call and then shared by the tests of the move generator and of insufficient
// material, so both see the same positions. Callers get a const reference and copy a board before
// changing it.
const std::vector<PlayedPosition>& playedPositions() {
    static const std::vector<PlayedPosition> positions = randomPositions(5, 30, 160, 9);
    return positions;
}

std::string describe(const Board& board, Team team) {
    return boardToText(board) + (team == WHITE ? " white" : " black");
}

// Loads with WHITE whichever side is to move; callers hand the side to the generator or the search
// separately, so one compact position serves both.
compact::Position compactOf(const Board& board) {
    compact::Position p;
    compact::load(p, board, WHITE);
    return p;
}

// Board is a plain array and can't be assigned, hence the byte copy. The two boards must be
// different objects, as memcpy doesn't allow overlap.
void copyBoard(Board& to, const Board& from) { std::memcpy(to, from, sizeof(Board)); }

// --- Levels -----------------------------------------------------------------

TEST(Levels, ParsesEveryNameAndRefusesOthersNamingTheValidOnes) {
    for (const LevelSettings& l : levels) {
        LevelSettings parsed{};
        std::string error;
        EXPECT_TRUE(parseLevel(l.name, parsed, error)) << l.name;
        EXPECT_STREQ(parsed.name, l.name);
    }
    // Names must match exactly: a capital letter, a trailing space or a number just outside 1 to 8
    // is refused. Starting from levels[3] shows that a refusal leaves the output as it was.
    for (const char* bad : {"0", "9", "", "Classic", "8 ", "-1", "level 3"}) {
        LevelSettings parsed = levels[3];
        std::string error;
        EXPECT_FALSE(parseLevel(bad, parsed, error)) << bad;
        EXPECT_STREQ(parsed.name, levels[3].name) << "unchanged on refusal";
        EXPECT_NE(error.find("classic, 1, 2, 3, 4, 5, 6, 7, 8"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
    }
    EXPECT_TRUE(DEFAULT_LEVEL.classic);
}

TEST(Levels, ARatingPicksTheNearestLevel) {
    // levels[0] is the classic level and has no rating, so levelRatings[i] belongs to levels[i +
    // 1]; levelRatings[7], for example, is level 8.
    ASSERT_EQ(std::size(levelRatings), std::size(levels) - 1) << "every numbered level has a rating";
    for (size_t i = 1; i < std::size(levelRatings); ++i)
        EXPECT_GT(levelRatings[i].rating, levelRatings[i - 1].rating) << "ratings rise with the level";
    for (const LevelRating& r : levelRatings) {
        LevelSettings parsed{};
        std::string error;
        ASSERT_TRUE(parseLevel(std::to_string(r.rating), parsed, error)) << error;
        EXPECT_STREQ(parsed.name, r.level);
        // One point above a rating must still pick the same level. That holds while neighbouring
        // ratings lie at least 2 apart, since a tie goes to the weaker level.
        EXPECT_STREQ(levelNearestRating(r.rating + 1).name, r.level);
    }
    EXPECT_STREQ(levelNearestRating(LOWEST_RATING).name, "1");
    EXPECT_STREQ(levelNearestRating(HIGHEST_RATING).name, "8");
    // Half way between two levels goes to the weaker.
    const int sum = levelRatings[3].rating + levelRatings[4].rating;
    // Ratings are whole numbers, so an exact half-way point exists only when the sum is even.
    if (sum % 2 == 0) {
        EXPECT_STREQ(levelNearestRating(sum / 2).name, "4");
    }
    LevelSettings parsed{};
    std::string error;
    for (const char* bad : {"99", "4000", "15000", "1600.5"}) EXPECT_FALSE(parseLevel(bad, parsed, error)) << bad;
    EXPECT_EQ(levelLabel(levels[0]), "classic");
    const LevelRating& eight = levelRatings[7];
    // A rating under RATING_SCALE_FLOOR is shown as "below" the floor, not by its own number; from
    // the floor upwards the label says "about" and gives the rating.
    EXPECT_EQ(levelLabel(levels[8]), "Level 8, " + std::string(eight.rating < RATING_SCALE_FLOOR ? "below " : "about ") +
                                         std::to_string(eight.rating < RATING_SCALE_FLOOR ? RATING_SCALE_FLOOR : eight.rating));
}

TEST(Levels, StrongerLevelsSearchMoreAndChooseLessAtRandom) {
    // Starts by comparing level 2 with level 1; the classic level at index 0 is not part of the
    // ladder.
    for (size_t i = 2; i < std::size(levels); ++i) {
        const LevelSettings &weaker = byNodes(levels[i - 1]), &stronger = byNodes(levels[i]);
        // One gain in depth, nodes or margin is enough, so a level may keep its depth and grow
        // only in nodes. The random margin may stay equal but must not rise.
        const bool more = stronger.maxDepth > weaker.maxDepth || stronger.nodes > weaker.nodes ||
                          stronger.randomMargin < weaker.randomMargin;
        EXPECT_TRUE(more) << stronger.name;
        EXPECT_LE(stronger.randomMargin, weaker.randomMargin) << stronger.name;
        EXPECT_EQ(stronger.moveTimeMs, 0) << "byNodes leaves no clock";
    }
    // Read from the table itself, because byNodes would have set the clock to 0.
    EXPECT_LE(levels[8].moveTimeMs, 1000) << "the top level's clock";
}

// --- The move generator and the draw test -----------------------------------

MoveSet generated(const compact::Position& p, int side, bool capturesOnly) {
    engine::MoveList list;
    // The king safety must be computed for the same side as the moves.
    engine::generateMoves(p, side, compact::kingSafety(p, side), capturesOnly, list);
    MoveSet moves;
    for (int i = 0; i < list.count; ++i) moves.insert({list.moves[i].from, list.moves[i].to});
    // The set swallows duplicates, so a move listed twice leaves it smaller than the list's count.
    EXPECT_EQ(int(moves.size()), list.count) << "a move listed twice";
    return moves;
}

// Compares whole sets, so a missing move fails as surely as an extra one. Both sides are tried on
// each board, whoever would be to move there.
TEST(EngineMoves, AreTheLegalMovesAndTheirCapturesOnPlayedPositions) {
    for (const PlayedPosition& pp : playedPositions()) {
        const compact::Position p = compactOf(pp.board);
        for (int side : {BLACK, WHITE}) {
            MoveSet legal, captures;
            compact::forEachLegalMove(p, side, [&](int from, int to) {
                legal.insert({from, to});
                // A legal move onto an occupied square is a capture, which gives the expected
                // captures without asking the engine's capturesOnly mode.
                if (p.square[to]) captures.insert({from, to});
                return false;
            });
            EXPECT_EQ(generated(p, side, false), legal) << describe(pp.board, Team(side));
            EXPECT_EQ(generated(p, side, true), captures) << describe(pp.board, Team(side));
        }
    }
}

TEST(EngineMoves, InsufficientMaterialAgreesWithTheDrawRules) {
    int insufficient = 0;
    for (const PlayedPosition& pp : playedPositions()) {
        Board b, minor;
        copyBoard(b, pp.board);
        // Thin the board out to its kings and minor pieces too, where the answers differ.
        copyBoard(minor, pp.board);
        for (ChessPiece& q : minor)
            if (q.kind == PAWN || q.kind == ROOK || q.kind == QUEEN) q = ChessPiece{EMPTY, BLACK, 0};
        for (const Board* board : {&b, &minor}) {
            // Adds 1 for each board the rules call insufficient.
            insufficient += ::insufficientMaterial(*board);
            EXPECT_EQ(engine::insufficientMaterial(compactOf(*board)), ::insufficientMaterial(*board))
                << boardToText(*board);
        }
    }
    // Without this the comparison could pass with both functions answering false throughout.
    EXPECT_GE(insufficient, 10);
}

// --- Finding the win --------------------------------------------------------

// Whether side to move, after at most n moves of its own, takes the other
// king or leaves the other side mated, whatever it does; judged by getValidMoves.
bool wins(Board& board, Team side, int n);

// Moves the piece without asking the rules, so the caller must pass a legal move; a pawn reaching
// the last row stays a pawn. The source board is unchanged, which lets lost and wins try move
// after move from the same position.
void play(Board& to, const Board& from, const PlayedMove& m) {
    copyBoard(to, from);
    to[m.to] = to[m.from];
    to[m.from] = ChessPiece{EMPTY, BLACK, 0};
}

// True if side, to move, can't escape within n further moves of the opponent. No legal move is a
// loss only in check; stalemate is not. With moves left, every one of them must run into a win,
// and with n at 0 the opponent has none left to deliver it. The count is handed on as it is here
// and drops by one in wins, so the recursion ends.
bool lost(Board& board, Team side, int n) {
    const std::vector<PlayedMove> moves = legalMovesOf(board, side);
    if (moves.empty()) return incheck(board, side);
    return n > 0 && std::all_of(moves.begin(), moves.end(), [&](const PlayedMove& m) {
               Board c;
               play(c, board, m);
               return wins(c, opponentOf(side), n);
           });
}

// One winning move is enough here, where lost needs all replies to fail. For n = 1 each move is
// tried with lost(c, opponent, 0), which accepts only an immediate mate.
bool wins(Board& board, Team side, int n) {
    if (n == 0) return false;
    for (const PlayedMove& m : legalMovesOf(board, side)) {
        Board c;
        play(c, board, m);
        if (lost(c, opponentOf(side), n - 1)) return true;
    }
    return false;
}

struct WinCase {
    const char* name;
    const char* position;
    Team team;
    int moves;  // moves of team up to the mate or the king's capture
};

// The first case is Ra8: the rook goes from row 7 column 0 to row 0, and the king's own pawns
// block its way out. In the second the kings stand next to each other, and taking the king counts
// as a win in one move, scored like a mate.
const WinCase winCases[] = {
    {"back-row mate", ".......k .....ppp ........ ........ ........ ........ ........ R.....K.", WHITE, 1},
    {"the king takes a king that stepped next to it",
     "........ ........ ....k... .....K.. ..p..... ..P..... ........ ........", WHITE, 1},
    {"queen mate after two pawn moves", "r.bqkbnr pppp.ppp n...p... ........ .....PP. .......P PPPPP... RNBQKBNR",
     BLACK, 1},
    {"rook and bishop", ".R...... ........ ........ k....p.. ........ .K...... ....B... ........", WHITE, 2},
    {"queen and bishop", "........ ..p..... ...k.... ..p.p... ......b. ...q.... ........ K.......", BLACK, 2},
    {"queen sacrifice in the middlegame", "....kb.r ....pppn .p.....Q ...p.... ........ .....N.. .PPP...P .NB.K..R",
     WHITE, 3},
    {"queen and rook", "........ ........ .kp..... .p..p... ........ ..R..... RP.Q.... .N.K..N.", WHITE, 3},
    {"queen and bishop hunt the king", "..q..... ...k.... ..p..... ....p... ..p..... K..b.... ........ ........",
     BLACK, 3},
};

TEST(Engine, FindsForcedMatesWithinTheTopLevelsBudget) {
    const LevelSettings level = byNodes(levels[8]);
    for (const WinCase& c : winCases) {
        Board board;
        boardFromText(board, c.position);
        Move m;
        SearchReport report;
        ASSERT_TRUE(chooseMove(board, c.team, level, SearchContext{}, m, &report)) << c.name;
        // A win in n moves takes n moves of the team and n - 1 replies, 2n - 1 plies in all. So n
        // = 1, 2 and 3 give MATE - 1, MATE - 3 and MATE - 5; a quicker win scores higher.
        EXPECT_EQ(report.score, engine::MATE - (2 * c.moves - 1)) << c.name;
        Board next;
        play(next, board, PlayedMove{m.fromRow * 8 + m.fromCol, m.toRow * 8 + m.toCol});
        // Checks the move by exhaustive play instead of against a fixed answer, so any move that
        // wins in time passes. One of the c.moves has just been made, hence the - 1.
        EXPECT_TRUE(lost(next, opponentOf(c.team), c.moves - 1)) << c.name << ": the move does not force the win";
    }
}

// Unlike WinCase this names the one move expected, as source and target row and column.
struct CaptureCase {
    const char* name;
    const char* position;
    Team team;
    int fromRow, fromCol, toRow, toCol;
};

// In the last case the pawn on row 1 column 2 guards the knight, but it stands on the diagonal
// from the bishop on row 3 column 0 to the king on row 0 column 3. It can't recapture, so the
// queen takes the knight for nothing.
const CaptureCase captureCases[] = {
    {"a queen left alone", "....k... ........ ........ ...q.... ........ ........ ........ ...RK...", WHITE, 7, 3, 3,
     3},
    {"the free knight, not the rook a pawn guards",
     "k....... .p...... ..r..... .....n.. ....Q... ........ ........ ....K...", WHITE, 4, 4, 3, 5},
    {"the guarded rook with the pawn, not the queen",
     "....k... ........ ..p..... ...r.... ....P... ........ ........ ...QK...", WHITE, 4, 4, 3, 3},
    {"the knight whose guard is pinned to its king",
     "...k.... ..p..... ...n.... B....... ...Q.... ........ ........ ....K...", WHITE, 4, 3, 2, 3},
};

TEST(Engine, FindsWinningCapturesAtEveryStrongLevel) {
    for (const CaptureCase& c : captureCases) {
        for (int level = 5; level <= 8; ++level) {
            Board board;
            boardFromText(board, c.position);
            Move m;
            ASSERT_TRUE(chooseMove(board, c.team, byNodes(levels[level]), SearchContext{}, m)) << c.name;
            EXPECT_EQ(m.fromRow, c.fromRow) << c.name << " level " << level;
            EXPECT_EQ(m.fromCol, c.fromCol) << c.name << " level " << level;
            EXPECT_EQ(m.toRow, c.toRow) << c.name << " level " << level;
            EXPECT_EQ(m.toCol, c.toCol) << c.name << " level " << level;
        }
    }
}

// Without captures past its ply a search takes a defended pawn with its queen,
// as a beginner does; with them it sees the recapture.
TEST(Engine, ALimitOnCapturePliesMissesTheRecapture) {
    Board board;
    boardFromText(board, "....k... ........ ....p... ...p.... ........ ........ P....... ...QK...");
    const compact::Position p = compactOf(board);
    const int d1 = 7 * 8 + 3, d5 = 3 * 8 + 3;
    // With 0 the search stops right after the queen takes d5 and sees a pawn won. With 1 it also
    // sees the pawn on e6 take the queen. The value -1 must see that too.
    for (int capturePlies : {0, 1, -1}) {
        engine::SearchLimits limits;
        limits.maxDepth = 1;
        limits.capturePlies = capturePlies;
        const engine::SearchResult r = engine::search(p, WHITE, limits, engine::GameHistory{});
        const bool takes = r.from == d1 && r.to == d5;
        EXPECT_EQ(takes, capturePlies == 0) << "capture plies " << capturePlies;
    }
}


// --- The table, the weak levels' choice, repeatability -----------------------

const char* const middlegames[] = {
    "..bqkbr. rppppppp ..n..... p.P..N.. P..P..n. .P...... ....PPPP RNBQKB.R",
    "r.bqkb.r .pppppp. p......p ...n.... P..P.... ....P... .PP..PPP R..QKBNR",
    ".r.qk..r pbpp.p.p np....p. ....N... ..P.N... ......P. .P..PPBP R.BQK..R",
    "r.b.k..r ppppqp.p ....p... ....b.p. ..PNP... P....P.P .P....P. RNB.KB.R",
    "rn..k..r ppp...pp .....p.n .Pbqp... P....... ..N..N.. .B.P..PP R..QKB.R",
};

// The table may save work but must not change the move. Only the moves are compared, not the
// scores, over 17 positions: five middlegames, eight wins and four captures.
TEST(Engine, TheTableKeepsThePlainSearchsBestMoveAtTheSameDepth) {
    std::vector<std::pair<const char*, Team>> positions;
    for (const char* text : middlegames) positions.push_back({text, WHITE});
    for (const WinCase& c : winCases) positions.push_back({c.position, c.team});
    for (const CaptureCase& c : captureCases) positions.push_back({c.position, c.team});
    long long nodesWithTable = 0, nodesPlain = 0;
    for (const auto& [text, team] : positions) {
        Board board;
        boardFromText(board, text);
        const compact::Position p = compactOf(board);
        engine::SearchLimits withTable, plain;
        withTable.maxDepth = plain.maxDepth = 5;
        plain.useTable = false;
        const engine::SearchResult a = engine::search(p, team, withTable, engine::GameHistory{});
        const engine::SearchResult b = engine::search(p, team, plain, engine::GameHistory{});
        EXPECT_EQ(std::make_pair(a.from, a.to), std::make_pair(b.from, b.to)) << describe(board, team);
        nodesWithTable += a.nodes;
        nodesPlain += b.nodes;
    }
    // Compares the totals, so a single position may cost more nodes with the table.
    EXPECT_LT(nodesWithTable, nodesPlain);
}

TEST(Engine, WeakLevelsDrawRepeatablyAmongNearBestMoves) {
    Board opening;
    initBoard(opening);
    Board middlegame;
    boardFromText(middlegame, middlegames[2]);
    for (const Board* board : {&opening, &middlegame}) {
        for (int level = 1; level <= 3; ++level) {
            const LevelSettings& l = levels[level];
            engine::SearchLimits limits;
            limits.maxDepth = l.maxDepth;
            limits.capturePlies = l.capturePlies;
            limits.materialOnly = l.materialOnly;
            // Asks for a score for each root move, because the level may play any of them and the
            // test must look up the one it drew.
            limits.scoreEveryRootMove = true;
            const engine::SearchResult scored =
                engine::search(compactOf(*board), WHITE, limits, engine::GameHistory{});
            // There is a first entry to read because white has legal moves on both boards.
            int best = scored.rootMoves[0].score;
            for (const engine::RootMove& m : scored.rootMoves) best = std::max(best, m.score);
            MoveSet played;
            // Each seed is played twice on fresh copies and must give the same move; different
            // seeds may differ.
            for (uint64_t seed = 0; seed < 16; ++seed) {
                SearchContext context;
                context.seed = seed;
                Move first, second;
                Board b1, b2;
                copyBoard(b1, *board);
                copyBoard(b2, *board);
                ASSERT_TRUE(chooseMove(b1, WHITE, l, context, first));
                ASSERT_TRUE(chooseMove(b2, WHITE, l, context, second));
                const std::pair<int, int> move{first.fromRow * 8 + first.fromCol, first.toRow * 8 + first.toCol};
                EXPECT_EQ(move, std::make_pair(second.fromRow * 8 + second.fromCol, second.toRow * 8 + second.toCol))
                    << "level " << level << " seed " << seed;
                played.insert(move);
                const auto m = std::find_if(
                    scored.rootMoves.begin(), scored.rootMoves.end(),
                    [&](const engine::RootMove& r) { return r.from == move.first && r.to == move.second; });
                ASSERT_NE(m, scored.rootMoves.end());
                // The drawn move may fall short of the best by at most the margin: if best were 30
                // and the margin 50, a move scored -20 would pass and one scored -21 would fail.
                EXPECT_GE(m->score, best - l.randomMargin) << "level " << level << " seed " << seed;
            }
            // Variety is asked only of the opening; in the middlegame one move may stand alone
            // within the margin.
            if (board == &opening) {
                EXPECT_GE(played.size(), 2u) << "level " << level << " always opens alike";
            }
        }
    }
}

TEST(Engine, NodeBudgetsRepeatTheirSearches) {
    for (const char* text : middlegames) {
        for (int level : {5, 7}) {
            SearchReport first, second;
            Move a, b;
            Board board;
            boardFromText(board, text);
            ASSERT_TRUE(chooseMove(board, WHITE, byNodes(levels[level]), SearchContext{}, a, &first));
            ASSERT_TRUE(chooseMove(board, WHITE, byNodes(levels[level]), SearchContext{}, b, &second));
            EXPECT_TRUE(a.fromRow == b.fromRow && a.fromCol == b.fromCol && a.toRow == b.toRow && a.toCol == b.toCol)
                << text;
            // Equal node counts also show that the first search leaves nothing behind that would
            // shorten the second, such as table entries.
            EXPECT_EQ(first.nodes, second.nodes) << text;
            EXPECT_EQ(first.depth, second.depth) << text;
            EXPECT_EQ(first.score, second.score) << text;
            EXPECT_LE(first.nodes, byNodes(levels[level]).nodes) << text;
        }
    }
}

// Level 1 gives up a game it is a queen and a rook behind in, unless its
// search sees the material coming back; the other levels play on.
TEST(Engine, OnlyTheBeginnersLevelResignsAndOnlyAHopelessGame) {
    struct Case {
        const char* name;
        const char* position;  // black to move
        int level;
        bool resigns;
    };
    // The first three cases differ only in the level. In the fourth black is also a queen and a
    // rook behind by count, two white rooks and a queen against one rook, but that rook can take
    // the queen down the open column.
    const Case cases[] = {
        {"a bare king against queen and rook", "....k... ........ ........ ........ ........ ........ Q....... R...K...",
         1, true},
        {"the same at level 2", "....k... ........ ........ ........ ........ ........ Q....... R...K...", 2, false},
        {"the same at level 8", "....k... ........ ........ ........ ........ ........ Q....... R...K...", 8, false},
        {"behind, but the queen hangs", "r...k... ........ ........ ........ Q....... ........ R....... R...K...", 1,
         false},
        {"a rook behind", "....k... ........ ........ ........ ........ ........ ........ R...K...", 1, false},
    };
    for (const Case& c : cases) {
        Board board;
        boardFromText(board, c.position);
        Move m;
        SearchReport report;
        ASSERT_TRUE(chooseMove(board, BLACK, byNodes(levels[c.level]), SearchContext{}, m, &report)) << c.name;
        // resigns judges by the report, so chooseMove has to run first for the same board and
        // side.
        EXPECT_EQ(resigns(board, BLACK, levels[c.level], report), c.resigns) << c.name;
    }
}

// The worker thread of the game runs chooseMove beside the window's thread;
// here two searches run at once must choose as one alone does.
TEST(Engine, SearchesOnTwoThreadsAtOnceChooseAsAlone) {
    const LevelSettings level = byNodes(levels[6]);
    // Each call has a board and a context of its own, so the two threads share only what the
    // engine itself keeps.
    auto search = [&](const char* text, Move& m) {
        Board board;
        boardFromText(board, text);
        chooseMove(board, WHITE, level, SearchContext{}, m);
    };
    Move alone[2], together[2];
    search(middlegames[0], alone[0]);
    search(middlegames[3], alone[1]);
    // The threads write to different elements of together, and join comes before either result is
    // read.
    std::thread other([&] { search(middlegames[0], together[0]); });
    search(middlegames[3], together[1]);
    other.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(alone[i].fromRow * 8 + alone[i].fromCol, together[i].fromRow * 8 + together[i].fromCol);
        EXPECT_EQ(alone[i].toRow * 8 + alone[i].toCol, together[i].toRow * 8 + together[i].toCol);
    }
}

TEST(Engine, AStopRequestEndsTheSearchWithALegalMove) {
    // Already set before the search starts, the earliest a stop can come; even then a move is
    // required.
    const std::atomic<bool> stop{true};
    SearchContext context;
    context.stop = &stop;
    for (const char* text : middlegames) {
        Board board;
        boardFromText(board, text);
        Move m;
        SearchReport report;
        ASSERT_TRUE(chooseMove(board, WHITE, levels[8], context, m, &report)) << text;
        // The search need not notice the flag at its first node, but it must do so within 2048.
        EXPECT_LE(report.nodes, 2048) << text;
        const std::vector<PlayedMove> legal = legalMovesOf(board, WHITE);
        const PlayedMove played{m.fromRow * 8 + m.fromCol, m.toRow * 8 + m.toCol};
        EXPECT_TRUE(std::any_of(legal.begin(), legal.end(),
                                [&](const PlayedMove& l) { return l.from == played.from && l.to == played.to; }))
            << text;
    }
}

// --- The classic level and the draw rules -----------------------------------

TEST(Engine, TheClassicLevelIsTheOriginalComputerPlayerWithItsLines) {
    const std::pair<const char*, Team> positions[] = {
        {"rnbqkbnr pppppppp ........ ........ ........ ........ PPPPPPPP RNBQKBNR", WHITE},
        {middlegames[1], WHITE},
        {"........ ...k.... ...p.... p..r...p ......q. ....K... ........ ........", WHITE},  // every move loses
        {"k....... ..Q..... .K...... ........ ........ ........ ........ ........", BLACK},  // stalemated
    };
    for (const auto& [text, team] : positions) {
        Board board, copy;
        boardFromText(board, text);
        copyBoard(copy, board);
        int fr, fc, tr, tc;
        ::testing::internal::CaptureStdout();
        const bool original = chooseComputerMove(copy, team, fr, fc, tr, tc);
        // Ends this capture before the next begins, since gtest allows only one on stdout at a
        // time.
        const std::string originalLines = ::testing::internal::GetCapturedStdout();
        Move m;
        ::testing::internal::CaptureStdout();
        // Compares the two return values instead of requiring true, because black has no legal
        // move in the last position.
        EXPECT_EQ(chooseMove(board, team, DEFAULT_LEVEL, SearchContext{}, m), original) << text;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), originalLines) << text;
        EXPECT_TRUE(m.fromRow == fr && m.fromCol == fc && m.toRow == tr && m.toCol == tc) << text;
    }
}

// White, a rook down against a queen, can repeat the position by moving its
// rook back to a2, or reach the fiftieth move without a capture.
TEST(Engine, DrawsALostGameByTheDrawRulesOnlyWhenTheyAreOn) {
    const char* const start = "....k... ........ .......q ........ ........ ........ ........ R...K...";
    const PlayedMove shuffle[] = {{56, 48}, {23, 31}, {48, 56}, {31, 23}};  // Ra2 Qh5 Ra1 Qh6
    SearchContext repeated;
    Board board;
    boardFromText(board, start);
    Team mover = WHITE;
    for (const PlayedMove& m : shuffle) {
        // Records the position before each move, so the start is stored once and its return after
        // the fourth ply is not. Each entry goes in with the side about to move.
        recordMove(repeated, board, mover, false);
        Board next;
        play(next, board, m);
        copyBoard(board, next);
        mover = opponentOf(mover);
    }
    Board startBoard;
    boardFromText(startBoard, start);
    ASSERT_EQ(boardToText(board), boardToText(startBoard));
    SearchContext fiftyMoves;
    // One ply short of the limit, so white's next quiet move completes the count.
    fiftyMoves.pliesSinceCaptureOrPawnMove = PLIES_TO_DRAW - 1;
    for (SearchContext* context : {&repeated, &fiftyMoves}) {
        for (bool drawRules : {true, false}) {
            context->drawRules = drawRules;
            Move m;
            SearchReport report;
            ASSERT_TRUE(chooseMove(board, WHITE, byNodes(levels[6]), *context, m, &report));
            const char* rule = context == &repeated ? "repetition" : "fifty moves";
            if (drawRules) {
                // A score of 0 means the search found the draw; with the rules off the same
                // position has to look lost, which shows that the score comes from them.
                EXPECT_EQ(report.score, 0) << rule;
            } else {
                EXPECT_LT(report.score, -200) << rule;
            }
            // After the fifty-move count any quiet move draws, so a fixed move is expected only
            // for repetition. Ra2 brings back the position recorded before black's first move, for
            // the second time. A rook going from a1 to row 6 can only land on a2, so the column
            // needs no check.
            if (context == &repeated && drawRules) {
                EXPECT_TRUE(m.fromRow == 7 && m.fromCol == 0 && m.toRow == 6) << "Ra2 repeats";
            }
        }
    }
}

}  // namespace
