// Reading is two steps: a lexer turns the text into tokens, each with the line
// it starts on, skipping comments and escape lines; the parser takes the tags,
// then replays the movetext on the board, so that each move is read as SAN on
// the position it was played in and refused there when these rules forbid it.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "chess/rules.h"
#include "record/pgn.h"
#include "record/shown.h"

namespace {

// Far beyond any game (a long one is a few kilobytes); keeps a wrong file from filling memory.
constexpr off_t MAX_FILE_SIZE = 8 << 20;

enum class Tok { End, Error, TagOpen, TagClose, String, Symbol, Nag, Period, VariationOpen, VariationClose };

struct Token {
    Tok kind;
    std::string text;  // the symbol, the string's value, or the error message
    int line;
};

bool isSymbolChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_+#=:-/!?*").find(c) != std::string_view::npos;
}

class Lexer {
public:
    explicit Lexer(const std::string& text) : s(text) {}

    Token next() {
        if (!skipSpaceAndComments()) return {Tok::Error, "comment not closed: '{' opened here has no '}'", errorLine};
        if (pos == s.size()) return {Tok::End, "", line};
        const char c = s[pos];
        const int at = line;
        switch (c) {
            case '[': ++pos; return {Tok::TagOpen, "[", at};
            case ']': ++pos; return {Tok::TagClose, "]", at};
            case '(': ++pos; return {Tok::VariationOpen, "(", at};
            case ')': ++pos; return {Tok::VariationClose, ")", at};
            case '.': ++pos; return {Tok::Period, ".", at};
            case '"': return quoted();
            case '$': return nag();
            default: break;
        }
        if (!isSymbolChar(c)) return {Tok::Error, "unexpected " + shownChar(c), at};
        const size_t start = pos;
        while (pos < s.size() && isSymbolChar(s[pos])) ++pos;
        return {Tok::Symbol, s.substr(start, pos - start), at};
    }

private:
    // Skips white space, "{...}" and ";..." comments and lines that start with
    // '%'; false at a '{' that is never closed.
    bool skipSpaceAndComments() {
        while (pos < s.size()) {
            const char c = s[pos];
            if (c == '%' && (pos == 0 || s[pos - 1] == '\n')) {
                skipLine();
            } else if (c == ';') {
                skipLine();
            } else if (c == '{') {
                errorLine = line;
                const size_t close = s.find('}', pos);
                if (close == std::string::npos) return false;
                for (; pos <= close; ++pos)
                    if (s[pos] == '\n') ++line;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (c == '\n') ++line;
                ++pos;
            } else {
                break;
            }
        }
        return true;
    }

    void skipLine() {
        while (pos < s.size() && s[pos] != '\n') ++pos;
    }

    Token quoted() {
        const int at = line;
        std::string value;
        for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
            if (s[pos] == '\n') break;
            if (s[pos] == '\\' && pos + 1 < s.size() && (s[pos + 1] == '"' || s[pos + 1] == '\\')) ++pos;
            value += s[pos];
        }
        if (pos == s.size() || s[pos] != '"') return {Tok::Error, "tag value not closed by '\"' on its line", at};
        ++pos;
        return {Tok::String, value, at};
    }

    Token nag() {
        const size_t start = ++pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
        if (pos == start) return {Tok::Error, "'$' without a number", line};
        return {Tok::Nag, s.substr(start, pos - start), line};
    }

    const std::string& s;
    size_t pos = 0;
    int line = 1;
    int errorLine = 1;
};

bool allOf(const std::string& s, const char* chars) {
    for (char c : s)
        if (std::string_view(chars).find(c) == std::string_view::npos) return false;
    return true;
}

class Parser {
public:
    Parser(const std::string& text, const std::string& source, std::string& error)
        : lex(text), source(source), error(error) {}

    bool read(GameRecord& out) {
        GameRecord game;
        advance();
        if (tok.kind == Tok::End) return fail(tok.line, "no game in the text");
        if (!readTags(game) || !readMovetext(game)) return false;
        out = game;
        return true;
    }

private:
    void advance() { tok = lex.next(); }

    bool fail(int line, const std::string& message) {
        error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    bool readTags(GameRecord& game) {
        bool setUp = false;
        bool haveFen = false;
        while (tok.kind == Tok::TagOpen) {
            advance();
            if (tok.kind != Tok::Symbol || !isTagName(tok.text)) return unexpected("a tag name after '['");
            const Token name = tok;
            advance();
            if (tok.kind != Tok::String) return unexpected("the value of " + name.text + " in quotes");
            const Token value = tok;
            advance();
            if (tok.kind != Tok::TagClose) return unexpected("']' after the " + name.text + " tag");
            advance();
            if (name.text == "FEN") {
                std::string why;
                if (!fromFen(value.text, game.start, why)) return fail(value.line, why);
                haveFen = true;
            } else if (name.text == "SetUp") {
                setUp = value.text == "1";
                setUpLine = value.line;
            } else if (name.text != "Variant") {
                setTag(game, name.text, value.text, value.line);
            }
        }
        if (setUp && !haveFen) return fail(setUpLine, "SetUp \"1\" without a FEN tag");
        return true;
    }

    void setTag(GameRecord& game, const std::string& name, const std::string& value, int line) {
        std::string* const known[] = {&game.event, &game.site,   &game.date,        &game.round,
                                      &game.white, &game.black, &game.termination};
        const char* const names[] = {"Event", "Site", "Date", "Round", "White", "Black", "Termination"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            if (name == names[i]) {
                *known[i] = value;
                return;
            }
        }
        if (name == "Result") {
            resultTag = value;
            resultTagLine = line;
            return;
        }
        game.otherTags.emplace_back(name, value);
    }

    bool readMovetext(GameRecord& game) {
        GamePosition p = game.start;
        int depth = 0;
        for (;; advance()) {
            switch (tok.kind) {
                case Tok::End:
                    if (depth > 0) return fail(tok.line, "variation not closed by ')'");
                    return finish(game, "");
                case Tok::Period:
                case Tok::Nag: break;
                case Tok::VariationOpen: ++depth; break;
                case Tok::VariationClose:
                    if (depth == 0) return fail(tok.line, "')' without '('");
                    --depth;
                    break;
                case Tok::Symbol:
                    if (isResultToken(tok.text)) {
                        if (depth > 0) return fail(tok.line, "result " + tok.text + " inside a variation");
                        return finishAfterResult(game);
                    }
                    if (depth > 0 || allOf(tok.text, "0123456789") || allOf(tok.text, "!?")) break;
                    if (!play(game, p)) return false;
                    break;
                case Tok::TagOpen:
                    return fail(tok.line, "tag after the moves: one game per file, ended by its result");
                default: return unexpected("a move");
            }
        }
    }

    bool play(GameRecord& game, GamePosition& p) {
        BoardMove m;
        std::string why;
        if (!fromSan(p.board, p.toMove, tok.text, m, why)) return fail(tok.line, why);
        movePiece(p.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        p.toMove = opponentOf(p.toMove);
        game.moves.push_back(m);
        return true;
    }

    bool finishAfterResult(GameRecord& game) {
        const Token result = tok;
        advance();
        if (tok.kind == Tok::TagOpen) return fail(tok.line, "a second game starts here: one game per file");
        if (tok.kind != Tok::End) return unexpected("the end of the file after the result");
        tok = result;
        return finish(game, result.text);
    }

    // The result is the movetext's token; a Result tag that names another one is refused.
    bool finish(GameRecord& game, const std::string& token) {
        const bool tagIsResult = isResultToken(resultTag);
        if (!token.empty() && tagIsResult && token != resultTag)
            return fail(tok.line, "result " + token + " differs from the Result tag \"" + resultTag + "\" on line " +
                                      std::to_string(resultTagLine));
        game.result = !token.empty() ? token : tagIsResult ? resultTag : "*";
        return true;
    }

    bool unexpected(const std::string& expected) {
        if (tok.kind == Tok::Error) return fail(tok.line, tok.text);
        const std::string found = tok.kind == Tok::End      ? "the end of the text"
                                  : tok.kind == Tok::String ? "\"" + tok.text + "\""
                                                            : "'" + tok.text + "'";
        return fail(tok.line, "expected " + expected + ", found " + found);
    }

    Lexer lex;
    const std::string& source;
    std::string& error;
    Token tok{Tok::End, "", 1};
    std::string resultTag;
    int resultTagLine = 0;
    int setUpLine = 0;
};

}  // namespace

bool readPgn(const std::string& text, const std::string& source, GameRecord& game, std::string& error) {
    return Parser(text, source, error).read(game);
}

bool readPgnFile(const std::string& path, GameRecord& game, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a file";
        return false;
    }
    if (st.st_size > MAX_FILE_SIZE) {
        error = path + ": too large for a game (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot read";
        return false;
    }
    return readPgn(text.str(), path, game, error);
}
