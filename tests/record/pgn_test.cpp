/*
 * Builds games from SAN moves or random play, writes them as PGN, and compares the text, the error
 * messages and the game read back. movesOf plays SAN on a copy of the start, so a game's start has
 * to be set before its moves are filled in. The writer tests pass a GameRecord through written and
 * expectReadBack, so writer and reader check each other. The reader tests begin with fixed texts,
 * some holding several games, and compare whole messages with their line and move numbers. Writer
 * and reader both have to leave their output argument unchanged when they refuse.
 */
#include "record/pgn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"
#include "tests/support/random_play.h"
#include "tests/support/scratch_dir.h"

namespace {

// The moves that the SAN texts name, played one after the other from start.
std::vector<BoardMove> movesOf(const ChessPosition& start, const std::vector<std::string>& sans) {
    // Each SAN text is resolved against the position reached so far, so p has to advance with the
    // list. Working on a copy keeps the caller's start intact, as that start goes into the record
    // beside the moves.
    ChessPosition p = start;
    std::vector<BoardMove> moves;
    for (const std::string& san : sans) {
        BoardMove m;
        std::string error;
        // ASSERT_TRUE would need a function returning void, so this check is not fatal. After a
        // failure the loop goes on with m as fromSan left it, and later errors from the same list
        // may just follow from the first.
        EXPECT_TRUE(fromSan(p, san, m, error)) << error;
        applyMove(p, m);
        moves.push_back(m);
    }
    return moves;
}

// The default is Classic, so a position meant for castling, en passant or promotion has to be
// asked for with RuleSet::Standard.
ChessPosition positionOf(const std::string& fen, RuleSet rules = RuleSet::Classic) {
    ChessPosition p;
    std::string error;
    EXPECT_TRUE(parseFen(fen, rules, p, error)) << error;
    return p;
}

bool sameMoves(const std::vector<BoardMove>& a, const std::vector<BoardMove>& b) { return a == b; }

std::string written(const GameRecord& game) {
    std::string text, error;
    EXPECT_TRUE(writePgn(game, text, error)) << error;
    return text;
}

// Compares moves, start and result but no tags. A failed ASSERT_TRUE leaves this helper, not the
// calling test, which goes on with its next statement.
void expectReadBack(const std::string& text, const GameRecord& game) {
    GameRecord back;
    std::string error;
    ASSERT_TRUE(readPgn(text, "game.pgn", back, error)) << error;
    EXPECT_TRUE(sameMoves(back.moves, game.moves));
    EXPECT_TRUE(samePosition(back.start, game.start));
    EXPECT_EQ(back.result, game.result);
}

// A pawn takes its way to the last row, stays a pawn there, and the game goes on.
TEST(PgnWriter, WritesTheTagsInOrderAndNumberedMoves) {
    GameRecord game;
    game.event = "Casual game";
    game.site = "localhost";
    game.date = "2024.05.01";
    game.round = "1";
    game.white = "Alice";
    game.black = "Bob";
    // bxa8 has no =Q because a default GameRecord starts under the Classic rules. Nbd7 needs its
    // file letter, as the knight on f6 could reach d7 too.
    game.moves = movesOf(game.start, {"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Bf5", "bxa8", "Nbd7", "Qe2",
                                      "e6"});
    EXPECT_EQ(written(game),
              "[Event \"Casual game\"]\n"
              "[Site \"localhost\"]\n"
              "[Date \"2024.05.01\"]\n"
              "[Round \"1\"]\n"
              "[White \"Alice\"]\n"
              "[Black \"Bob\"]\n"
              "[Result \"*\"]\n"
              "[Variant \"No castling, en passant or promotion\"]\n"
              "[Termination \"unterminated\"]\n"
              "\n"
              "1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Bf5 5. bxa8 Nbd7 6. Qe2 e6 *\n");
    expectReadBack(written(game), game);
}

TEST(PgnWriter, WritesASetUpGameWithItsFenAndBlacksFirstMove) {
    GameRecord game;
    // Black is on turn at move 12, so the movetext has to open with "12..." and the number rises
    // to 13 at White's e4. The clock value 3 has to come out in the FEN tag unchanged.
    game.start = positionOf("k7/8/8/8/8/8/4P3/4K3 b - - 3 12");
    game.moves = movesOf(game.start, {"Kb8", "e4", "Kc7", "e5"});
    game.result = "1/2-1/2";
    game.termination = "abandoned";
    // The order given is the order written, after the fixed tags; sorted by name, Annotator would
    // come before TimeControl and the expected text would not match.
    game.otherTags = {{"TimeControl", "-"}, {"Annotator", "x"}};
    EXPECT_EQ(written(game),
              "[Event \"?\"]\n"
              "[Site \"?\"]\n"
              "[Date \"????.??.??\"]\n"
              "[Round \"?\"]\n"
              "[White \"?\"]\n"
              "[Black \"?\"]\n"
              "[Result \"1/2-1/2\"]\n"
              "[Variant \"No castling, en passant or promotion\"]\n"
              "[Termination \"abandoned\"]\n"
              "[SetUp \"1\"]\n"
              "[FEN \"k7/8/8/8/8/8/4P3/4K3 b - - 3 12\"]\n"
              "[TimeControl \"-\"]\n"
              "[Annotator \"x\"]\n"
              "\n"
              "12... Kb8 13. e4 Kc7 14. e5 1/2-1/2\n");
    expectReadBack(written(game), game);
}

// Standard games are written as every other program writes them: no Variant
// tag, castling, en passant, promotion and check marks, FEN with castling
// rights and the en passant square.
TEST(PgnWriter, WritesStandardGamesAsStandardPgn) {
    GameRecord game;
    game.start = startPosition(RuleSet::Standard);
    // exf6 takes en passant the pawn that has just gone from f7 to f5, and gxh8=Q promotes. The
    // text up to Black's O-O-O fills exactly 79 columns, so "8." has to open a new line.
    game.moves = movesOf(game.start, {"e4", "d5", "e5", "f5", "exf6", "Nc6", "fxg7", "Nf6", "gxh8=Q", "Bg4", "Nf3",
                                      "Qd6", "Be2", "O-O-O", "O-O", "Qxh2+", "Kxh2"});
    EXPECT_EQ(written(game),
              "[Event \"?\"]\n"
              "[Site \"?\"]\n"
              "[Date \"????.??.??\"]\n"
              "[Round \"?\"]\n"
              "[White \"?\"]\n"
              "[Black \"?\"]\n"
              "[Result \"*\"]\n"
              "[Termination \"unterminated\"]\n"
              "\n"
              "1. e4 d5 2. e5 f5 3. exf6 Nc6 4. fxg7 Nf6 5. gxh8=Q Bg4 6. Nf3 Qd6 7. Be2 O-O-O\n"
              "8. O-O Qxh2+ 9. Kxh2 *\n");
    expectReadBack(written(game), game);

    GameRecord setUp;
    // The rights Kq cover just the two castlings played below, White's on the king's side and
    // Black's on the queen's side. The square d6 is what makes exd6 legal as the first move.
    const char* const fen = "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 20";
    setUp.start = positionOf(fen, RuleSet::Standard);
    setUp.moves = movesOf(setUp.start, {"exd6", "O-O-O", "O-O", "Rxd6"});
    setUp.result = "1/2-1/2";
    const std::string text = written(setUp);
    EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 20\"]\n"), std::string::npos) << text;
    // The newlines at both ends pin the whole movetext to one line, and the count to the FEN's 20.
    EXPECT_NE(text.find("\n20. exd6 O-O-O 21. O-O Rxd6 1/2-1/2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Variant"), std::string::npos) << text;
    expectReadBack(text, setUp);
}

TEST(PgnWriter, RefusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        std::vector<BoardMove> moves;
        const char* result;
        const char* tag;
        const char* error;
    };
    // A move is from row, from column, to row, to column, with row 0 at Black's end: {6, 4, 4, 4}
    // is e2 to e4. In the first case g1 to g4 is no knight's move. The writer counts single moves
    // and calls it move 3, where the reader's messages would say move 2 for white. Row 8 is one
    // past the last row.
    const Case cases[] = {
        {"an illegal move", {{6, 4, 4, 4}, {1, 4, 3, 4}, {7, 6, 4, 6}}, "*", "Tag", "move 3 is not legal for white"},
        {"a move of the side not on turn", {{1, 4, 3, 4}}, "*", "Tag", "move 1 is not legal for white"},
        {"a move from off the board", {{8, 0, 7, 0}}, "*", "Tag", "move 1 is not legal for white"},
        {"a result that is no result", {}, "2-0", "Tag", "result '2-0' is not 1-0, 0-1, 1/2-1/2 or *"},
        {"a tag name with a space", {}, "*", "Time Control", "'Time Control' is not a tag name"},
    };
    for (const Case& c : cases) {
        GameRecord game;
        game.moves = c.moves;
        game.result = c.result;
        game.otherTags = {{c.tag, "x"}};
        // The old content shows that nothing is written to text on refusal, even when two good
        // moves come before the bad one.
        std::string text = "untouched", error;
        EXPECT_FALSE(writePgn(game, text, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
    }
}

// Games of random moves, some from set-up positions, with awkward names: the
// text keeps within 79 columns, reads back as the same game and is written again
// unchanged.
TEST(Pgn, GamesComeBackFromTheTextWrittenForThem) {
    const std::vector<PlayedPosition> starts = randomPositions(5, 3, 40, 20);
    const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    // The fixed seed gives the same number sequence in each run, so a game number in a failure
    // message can be followed up.
    std::mt19937 rng(17);
    for (int g = 0; g < 8; ++g) {
        GameRecord game;
        // The quotes and the backslash have to be escaped inside a tag value and restored by the
        // reader; the two UTF-8 bytes in the other name have to pass through unchanged.
        game.white = "Ann \"the rook\" \\ Smith";
        game.black = "B\xc3\xa9la";
        game.result = results[g % 4];
        game.otherTags = {{"PlyCount", std::to_string(g)}};
        if (g % 2) {
            const PlayedPosition& s = starts[size_t(g) % starts.size()];
            // Board is an array and cannot be assigned, hence the memcpy. Only the board, side and
            // counters are replaced, so the default rules of game.start stay in force.
            std::memcpy(game.start.board, s.board, sizeof(Board));
            game.start.toMove = s.toMove;
            game.start.halfMoveClock = g;
            // Two plies make one full move, counted from 1: ply 0 and ply 1 give move 1, ply 5
            // gives move 3.
            game.start.fullMoveNumber = s.ply / 2 + 1;
        }
        // Play goes on in a separate board, because game.start has to remain the position before
        // the first move.
        Board board;
        std::memcpy(board, game.start.board, sizeof(Board));
        Team side = game.start.toMove;
        for (int ply = 0; ply < 240; ++ply) {
            const std::vector<PlayedMove> moves = legalMovesOf(board, side);
            // With no legal move the game is over; going on would also make the modulo below
            // divide by zero.
            if (moves.empty()) break;
            const PlayedMove m = moves[rng() % moves.size()];
            // A square index is row * 8 + column, so 52 becomes row 6, column 4, which is e2.
            game.moves.push_back({m.from / 8, m.from % 8, m.to / 8, m.to % 8});
            movePiece(board, m.from / 8, m.from % 8, m.to / 8, m.to % 8);
            side = opponentOf(side);
        }
        const std::string text = written(game);
        std::istringstream lines(text);
        int movetextLines = 0;
        for (std::string line; std::getline(lines, line);) {
            // getline drops the newline, so the limit applies to the text alone, counted in bytes.
            EXPECT_LE(line.size(), 79u) << line;
            movetextLines += !line.empty() && line[0] != '[';
        }
        // A move takes at least two characters and a space, so 41 moves need about 123 columns and
        // cannot fit on one line. Shorter games may, and are not checked.
        if (game.moves.size() > 40) {
            EXPECT_GT(movetextLines, 1) << "game " << g;
        }

        GameRecord back;
        std::string error;
        ASSERT_TRUE(readPgn(text, "game.pgn", back, error)) << error << "\n" << text;
        EXPECT_TRUE(sameMoves(back.moves, game.moves)) << text;
        EXPECT_TRUE(samePosition(back.start, game.start)) << text;
        EXPECT_EQ(back.white, game.white);
        EXPECT_EQ(back.black, game.black);
        EXPECT_EQ(back.result, game.result);
        EXPECT_EQ(back.otherTags, game.otherTags);
        // Writing the game that was read has to give the same bytes, which also covers written
        // fields not compared above, such as the termination.
        EXPECT_EQ(written(back), text);
    }
}

TEST(PgnReader, TakesCommentsAnnotationsVariationsAndEscapes) {
    // The skipped parts hold things that look like tokens: brackets in a comment, an apostrophe
    // after the semicolon, moves in nested variations. "1.f3" has no space after its number, and
    // "2..." repeats the number once the variation is closed.
    const std::string text =
        "% an escape line\n"
        "[Event \"Club \\\"Open\\\" 2024\"]\n"
        "[Site \"Here\"]\n"
        "[Date \"2024.05.01\"]\n"
        "[Round \"3\"]\n"
        "[White \"A\"]\n"
        "[Black \"B\"]\n"
        "[Result \"0-1\"]\n"
        "[Variant \"No castling, en passant or promotion\"]\n"
        "[Annotator \"Someone\"]\n"
        "\n"
        "{A comment [with] (brackets)} 1.f3 $2 e5 ; the king's pawn\n"
        "2. g4?? (2. e4 {better} (2. Nc3 Nc6)) 2... Qh4# {mate} 0-1\n";
    for (const bool crlf : {false, true}) {
        std::string input = text;
        if (crlf) {
            // After the insertion the newline sits one place further on, so the search has to
            // resume two places on or it would find the same newline forever. The first one, at
            // 16, gets its "\r" at 16, moves to 17, and the search goes on from 18.
            for (size_t at = 0; (at = input.find('\n', at)) != std::string::npos; at += 2) input.insert(at, "\r");
        }
        GameRecord game;
        std::string error;
        ASSERT_TRUE(readPgn(input, "game.pgn", game, error)) << error;
        // Moves are compared by their squares, so the list can say Qh4 without the mate mark, and
        // the glyphs and $2 leave no trace.
        EXPECT_TRUE(sameMoves(game.moves, movesOf(startPosition(RuleSet::Classic), {"f3", "e5", "g4", "Qh4"})));
        EXPECT_EQ(game.event, "Club \"Open\" 2024");
        EXPECT_EQ(game.round, "3");
        EXPECT_EQ(game.result, "0-1");
        // Tags with a field of their own do not show up among the others, nor does Variant, which
        // selects the rules.
        const std::vector<std::pair<std::string, std::string>> other = {{"Annotator", "Someone"}};
        EXPECT_EQ(game.otherTags, other);
    }
}

// A file as other programs write them: an opening comment, games with and
// without tags and results, clocks, NAGs, annotation glyphs, nested variations
// and a set-up start. The last game is bad, which matters only when it is asked for.
const char* const manyGames =
    "{ A collection of three games;\n  the fourth is broken. }\n"
    "[Event \"First\"]\n"
    "[White \"Ann\"]\n"
    "[Result \"1-0\"]\n"
    "[TimeControl \"300+2\"]\n"
    "\n"
    "1. e4 { [%clk 0:05:00] } 1... e5 { [%eval 0.2] [%clk 0:04:58.5] } 2. Nf3 $1 Nc6!? (2... d6 3. d4 (3. Bc4))\n"
    "3. Bb5 +/= a6 ; Morphy's move\n"
    "4. Ba4 { [%clk 1:00:00] } 1-0\n"
    "\n"
    "[Event \"Second\"]\n"
    "[SetUp \"1\"]\n"
    "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30\"]\n"
    "\n"
    "30... Kd7 31. e4 Ke6 32. Ke2\n"
    "[Event \"Third, without a result\"]\n"
    "1. d4 d5\n"
    "\n"
    "[Event \"Fourth\"]\n"
    "1. d4 d5 2. Qd5 *\n";

TEST(PgnReader, ReadsTheGameAskedForFromAFileOfMany) {
    struct Case {
        int number;
        const char* event;
        const char* fen;
        std::vector<std::string> moves;
        // One entry per move in milliseconds, NO_CLOCK where a move has none: 0:04:58.5 is 4 *
        // 60000 + 58500 = 298500. A game without a single clock has an empty list.
        std::vector<int64_t> clocks;
        const char* result;
    };
    // Game 2 has neither a Result tag nor a result after its moves; the next game's Event tag ends
    // it, and its result becomes "*".
    const std::vector<Case> cases = {
        {1, "First", "", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4"},
         {300000, 298500, NO_CLOCK, NO_CLOCK, NO_CLOCK, NO_CLOCK, 3600000}, "1-0"},
        {2, "Second", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 30", {"Kd7", "e4", "Ke6", "Ke2"}, {}, "*"},
        {3, "Third, without a result", "", {"d4", "d5"}, {}, "*"},
    };
    for (const Case& c : cases) {
        GameRecord game;
        std::string error;
        ASSERT_TRUE(readPgn(manyGames, "games.pgn", game, error, c.number)) << c.number << ": " << error;
        EXPECT_EQ(game.event, c.event);
        // Text without a Variant tag is read under the standard rules, so the expected start is
        // not the GameRecord default.
        const ChessPosition start =
            *c.fen ? positionOf(c.fen, RuleSet::Standard) : startPosition(RuleSet::Standard);
        EXPECT_TRUE(samePosition(game.start, start)) << c.number;
        EXPECT_TRUE(sameMoves(game.moves, movesOf(start, c.moves))) << c.number;
        EXPECT_EQ(game.clocks, c.clocks) << c.number;
        EXPECT_EQ(game.result, c.result) << c.number;
    }
    GameRecord first;
    std::string error;
    // Without a number the first game is read.
    ASSERT_TRUE(readPgn(manyGames, "games.pgn", first, error));
    const std::vector<std::pair<std::string, std::string>> other = {{"TimeControl", "300+2"}};
    EXPECT_EQ(first.otherTags, other);
    GameRecord fourth;
    // The queen on d1 is blocked by her own pawn on d4. The line is counted from the top of the
    // whole text, not from the game's first tag, while the move number is that of the game.
    EXPECT_FALSE(readPgn(manyGames, "games.pgn", fourth, error, 4));
    EXPECT_EQ(error, "games.pgn:21: illegal move Qd5 for white (game 4, move 2)");

    // The clocks are written back as comments after their moves.
    const std::string text = written(first);
    // Clocks are written in whole seconds, so 0:04:58.5 comes out as 0:04:58.
    EXPECT_NE(text.find("1. e4 {[%clk 0:05:00]} e5 {[%clk 0:04:58]} 2. Nf3 Nc6"), std::string::npos) << text;
    // A clock comment is kept in one piece when lines are broken. The line has 70 columns after
    // Ba4; "{[%clk" alone would still fit, but the whole comment would reach 87.
    EXPECT_NE(text.find("4. Ba4\n{[%clk 1:00:00]} 1-0"), std::string::npos) << text;
}

// What some writers add: a byte order mark before the text, "e.p." after an
// en passant capture.
TEST(PgnReader, TakesAByteOrderMarkAndAnEnPassantMark) {
    GameRecord game;
    std::string error;
    // The mark "e.p." has to be dropped rather than read as a sixth move. In the literal, the '['
    // ends the last hex escape because it is no hex digit.
    ASSERT_TRUE(readPgn("\xef\xbb\xbf[Event \"x\"]\n\n1. e4 a6 2. e5 d5 3. exd6 e.p. *\n", "game.pgn", game, error))
        << error;
    EXPECT_EQ(game.event, "x");
    EXPECT_EQ(sanOfMoves(game), (std::vector<std::string>{"e4", "a6", "e5", "d5", "exd6"}));
}

TEST(PgnReader, ResultComesFromTheTagWhenTheMovesEndWithout) {
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgn("[Result \"1-0\"]\n\n1. e4 e5\n", "game.pgn", game, error)) << error;
    EXPECT_EQ(game.result, "1-0");
    // The same record is used again: the old "1-0" has to give way to "*", and the one move has to
    // replace the earlier two. This text also ends without a newline.
    ASSERT_TRUE(readPgn("1. e4", "game.pgn", game, error)) << error;
    EXPECT_EQ(game.result, "*");
    EXPECT_EQ(game.moves.size(), 1u);
}

// A text that has to be refused and the exact message for it. Rows about the first game leave the
// number out.
struct BadCase {
    const char* name;
    const char* text;
    const char* error;
    int number = 1;  // the game asked for
};

// A message names the line where the trouble shows: an unclosed comment is reported where it
// opens, an unclosed variation where the text or the game ends. The castling row moves the rook
// out and back, so the path is free but the right is gone. In the ambiguous row both knights, b1
// and f3, reach d2. A bad game before the one asked for matters when its comment never closes,
// since the next game cannot be found then.
const BadCase badCases[] = {
    {"illegal move", "[Event \"?\"]\n\n1. e4 e5\n2. Nf4 *\n", "game.pgn:4: illegal move Nf4 for white (move 2)"},
    {"move after mate", "1. f3 e5 2. g4 Qh4# 3. a3 *", "game.pgn:1: illegal move a3 for white (move 3)"},
    {"castling", "[Variant \"No castling, en passant or promotion\"]\n1. e4 e5 2. Nf3 Nc6\n3. Bc4 Bc5 4. O-O *",
     "game.pgn:3: castling is not part of these rules: O-O for white (move 4)"},
    {"promotion", "[FEN \"k7/4P3/8/8/8/8/8/4K3 w - - 0 1\"]\n[SetUp \"1\"]\n[Variant \"No castling, en passant or promotion\"]\n1. e8=Q *",
     "game.pgn:4: promotion is not part of these rules: e8=Q for white (move 1)"},
    {"standard castling without the right", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. Rg1 Nf6 5. Rh1 Ng8 6. O-O *",
     "game.pgn:1: illegal move O-O for white (move 6)"},
    {"standard promotion without its piece", "[FEN \"k7/4P3/8/8/8/8/8/4K3 w - - 0 1\"]\n1. e8 *",
     "game.pgn:2: promotion without the piece (=Q, =R, =B or =N): e8 for white (move 1)"},
    {"kings side by side", "[FEN \"8/8/8/8/8/3k4/8/4K3 w - - 0 1\"]\n1. Ke2 *",
     "game.pgn:2: illegal move Ke2 for white (move 1)"},
    {"a standard FEN that is no position of the rules", "[FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\"]\n1. Ke2 *",
     "game.pgn:1: FEN is no position of the standard rules: black has 0 kings instead of 1"},
    {"a variant not played here", "[Event \"?\"]\n[Variant \"Crazyhouse\"]\n1. e4 *",
     "game.pgn:2: variant \"Crazyhouse\" is not played here: only standard chess and \"No castling, en passant or promotion\""},
    {"ambiguous move", "[FEN \"k7/8/8/8/8/5N2/8/1N5K w - - 0 1\"]\n1. Nd2 *",
     "game.pgn:2: ambiguous move Nd2 for white (move 1)"},
    {"a null move", "1. e4 -- *", "game.pgn:1: not a move: -- for black (move 1)"},
    {"bad FEN", "[Event \"?\"]\n[FEN \"8/8 w\"]\n", "game.pgn:2: FEN has 2 ranks instead of 8"},
    {"bad classic FEN", "[Variant \"No castling, en passant or promotion\"]\n[FEN \"8/8 w\"]\n",
     "game.pgn:2: FEN has 2 ranks instead of 8"},
    {"SetUp without FEN", "[SetUp \"1\"]\n1. e4 *", "game.pgn:1: SetUp \"1\" without a FEN tag"},
    {"result against the tag", "[Result \"1-0\"]\n\n1. e4 0-1\n",
     "game.pgn:3: result 0-1 differs from the Result tag \"1-0\" on line 1"},
    {"a clock that is no time", "1. e4 {[%clk 0:61:00]} *", "game.pgn:1: clock [%clk 0:61:00] is not a time h:mm:ss"},
    {"a clock without its bracket", "1. e4 {[%clk 0:01:00} *", "game.pgn:1: clock [%clk 0:01:00] is not a time h:mm:ss"},
    {"comment not closed", "1. e4\n{open\n\ne5 *", "game.pgn:2: comment not closed: '{' opened here has no '}'"},
    {"tag value not closed", "[Event \"x]\n", "game.pgn:1: tag value not closed by '\"' on its line"},
    {"tag without a value", "[Event]", "game.pgn:1: expected the value of Event in quotes, found ']'"},
    {"tag name with a sign", "[Time+Control \"-\"]", "game.pgn:1: expected a tag name after '[', found 'Time+Control'"},
    {"tag not closed", "[Event \"x\"\n1. e4", "game.pgn:2: expected ']' after the Event tag, found '1'"},
    {"')' without '('", "1. e4 ) e5", "game.pgn:1: ')' without '('"},
    {"variation not closed", "1. e4 (1. d4\n", "game.pgn:2: variation not closed by ')'"},
    {"variation open at the next game", "1. e4 (1. d4\n[Event \"2\"]\n1. d4 *",
     "game.pgn:2: variation not closed by ')' before the next game's tags"},
    {"result inside a variation", "1. e4 (1. d4 *)", "game.pgn:1: result * inside a variation"},
    {"'$' without a number", "1. e4 $ e5", "game.pgn:1: '$' without a number"},
    {"a stray byte", "1. e4\n\x01", "game.pgn:2: unexpected byte \\x01"},
    {"a stray string", "1. e4 \"e5\"", "game.pgn:1: expected a move, found \"e5\""},
    {"nothing", " \n% only an escape line\n{ and a comment }", "game.pgn: no game in the text"},
    {"a bad move in the game asked for", "1. e4 *\n\n[Event \"2\"]\n1. e4 e5\n2. Ke3 *\n",
     "game.pgn:5: illegal move Ke3 for white (game 2, move 2)", 2},
    {"a game the file does not hold", "1. e4 *\n1. d4 *\n", "game.pgn: there is no game 3: the file holds 2 games", 3},
    {"game 0", "1. e4 *", "game.pgn: there is no game 0: games count from 1", 0},
    {"a bad game before the one asked for", "1. e4 {\n1. d4 *\n",
     "game.pgn:1: comment not closed: '{' opened here has no '}'", 2},
};

TEST(PgnReader, RefusesABadFileNamingTheLine) {
    for (const BadCase& c : badCases) {
        GameRecord game;
        // A marker in the record shows that a failed read does not leave a half-filled game
        // behind.
        game.white = "untouched";
        std::string error;
        EXPECT_FALSE(readPgn(c.text, "game.pgn", game, error, c.number)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(game.white, "untouched") << c.name;
    }
}

TEST(PgnReader, ANulByteIsNoPartOfAMove) {
    GameRecord game;
    std::string error;
    // The length has to be given: built from the bare literal, the string would stop at the NUL
    // and leave "1. e4", which reads as a good game.
    EXPECT_FALSE(readPgn(std::string("1. e4\0 *", 9), "game.pgn", game, error));
    EXPECT_EQ(error, "game.pgn:1: unexpected byte \\x00");
}

TEST(PgnReader, ReadsAFileAndSaysWhyItCannot) {
    const std::string path = scratchDir() + "game.pgn";
    {
        // The inner block closes the stream, so the text is flushed to disk before it is read.
        std::ofstream out(path);
        out << "[White \"Ann\"]\n\n1. e4 e5 *\n";
    }
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgnFile(path, game, error)) << error;
    EXPECT_EQ(game.white, "Ann");
    EXPECT_EQ(game.moves.size(), 2u);

    EXPECT_FALSE(readPgnFile(scratchDir() + "missing.pgn", game, error));
    EXPECT_EQ(error, scratchDir() + "missing.pgn: cannot open: No such file or directory");
    // A directory exists, so it gets a message of its own instead of the system's reason for a
    // failed open.
    EXPECT_FALSE(readPgnFile(scratchDir(), game, error));
    EXPECT_EQ(error, scratchDir() + ": not a file");
}

TEST(PgnDate, IsYearMonthDay) {
    const std::string date = pgnDate(std::time_t(1714564800));  // 2024-05-01 12:00 UTC
    EXPECT_EQ(date.size(), 10u);
    // The day is left out because it depends on the time zone: noon UTC on 1 May is already 2 May
    // at UTC+13, but year and month stay the same.
    EXPECT_EQ(date.substr(0, 8), "2024.05.");
}

}  // namespace
