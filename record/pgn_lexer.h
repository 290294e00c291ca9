#pragma once
// The tokens of PGN text, each with the line it starts on. The lexer knows
// nothing of games or moves: record/pgn_games.h groups its tokens into games,
// record/pgn.h plays their moves.
#include <string>

enum class PgnToken {
    End,
    Error,           // text: why the text cannot be read here
    TagOpen,         // [
    TagClose,        // ]
    String,          // text: the value, escapes removed
    Symbol,          // text: a move, move number, result or annotation such as "!?" or "e.p."
    Nag,             // text: the number after '$'
    Period,
    VariationOpen,   // (
    VariationClose,  // )
    Comment,         // text: inside "{...}", or after ';' to the end of the line
};

struct PgnLexeme {
    PgnToken kind;
    std::string text;
    int line;
};

class PgnLexer {
public:
    // text must outlive the lexer. A UTF-8 byte order mark before it is skipped.
    explicit PgnLexer(const std::string& text);
    PgnLexeme next();

private:
    void skipSpaceAndEscapes();
    void skipLine();
    PgnLexeme braceComment();
    PgnLexeme lineComment();
    PgnLexeme quoted();
    PgnLexeme nag();

    const std::string& s;
    size_t pos = 0;
    int line = 1;
};
