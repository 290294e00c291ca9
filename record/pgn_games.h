#pragma once
// The games of a PGN file as text: each game's tags and the moves of its main
// line, not yet played on a board. A file holds any number of games, one after
// the other; a game ends at its result, or without one where the next game's
// tags begin or the text ends. Comments, NAGs ($1), annotations ("!?", "+-")
// and variations in parentheses are skipped; of the comments only a clock,
// "[%clk 1:02:03]" after a move, is kept for that move.
#include <cstdint>
#include <string>
#include <vector>

#include "record/pgn_lexer.h"

// A move without a clock reading.
constexpr int64_t NO_CLOCK = -1;

struct PgnTag {
    std::string name, value;
    int line;
};

struct PgnMoveText {
    std::string san;  // as written, annotations included ("Nf3!?")
    int line;
    int64_t clockMs = NO_CLOCK;  // from a [%clk ...] comment after it
};

struct PgnGameText {
    int number = 0;  // 1 for the first game of the file
    std::vector<PgnTag> tags;
    std::vector<PgnMoveText> moves;
    std::string result;  // the result token ending the moves; empty when they end without one
    int endLine = 0;     // the line of the result or of whatever ended the game
};

class PgnGames {
public:
    // text must outlive the reader; `source` names it in messages ("game.pgn").
    PgnGames(const std::string& text, const std::string& source);
    // The next game: true when there is one, false at the end of the text
    // (error empty) or on text that is not PGN (error "game.pgn:12: ...").
    bool next(PgnGameText& game, std::string& error);

private:
    void advance();
    bool readTags(PgnGameText& game);
    bool readMoves(PgnGameText& game);
    bool keepClock(PgnGameText& game);
    bool fail(int line, const std::string& message);
    bool unexpected(const std::string& expected);

    PgnLexer lex;
    std::string source;
    std::string* error = nullptr;
    PgnLexeme tok{PgnToken::End, "", 1};
    int count = 0;
};

// The time in a "[%clk h:mm:ss]" comment, in milliseconds (a fraction of a
// second may follow: "0:00:05.3"). NO_CLOCK when the comment holds no %clk;
// false with a message when it holds one that is not a time.
bool clockOfComment(const std::string& comment, int64_t& ms, std::string& error);
// "1:02:03" for 3723000 ms: whole seconds, as a %clk comment gives them.
std::string clockText(int64_t ms);
