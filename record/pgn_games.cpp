// The reader keeps one token of lookahead: a game that ends without a result
// leaves the '[' of the next game's first tag for the next call.
#include "record/pgn_games.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "record/pgn.h"  // isResultToken, isTagName

namespace {

// An empty string passes too, as no character in it fails; isSkippedSymbol is given the text of
// Symbol tokens, which hold at least one character.
bool allOf(const std::string& s, const char* chars) {
    for (char c : s)
        if (std::string_view(chars).find(c) == std::string_view::npos) return false;
    return true;
}

// Move numbers ("12", the periods are tokens of their own), annotation glyphs
// ("!?", "+-", "=", "-/+") and "e.p.". "--" is left to be refused as a move: a
// skipped null move would put the other side on turn.
bool isSkippedSymbol(const std::string& s) {
    return allOf(s, "0123456789") || (allOf(s, "!?+-/=") && s != "--") || s == "e.p.";
}

// Takes the digits off the front of s and leaves the rest for the caller to check, which is how a
// number that is too long gets refused: with maxDigits 2, "123:" gives 12 and leaves "3:", where
// the caller wants ':'. Without a digit the result is false and value is 0.
bool readDigits(std::string_view& s, size_t maxDigits, int64_t& value) {
    size_t n = 0;
    value = 0;
    while (n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[n])))
        value = value * 10 + (s[n++] - '0');
    s.remove_prefix(n);
    return n > 0;
}

}  // namespace

// The first advance() puts a token in tok, as next() looks at tok before it reads on. error is
// still null here, so fail() must not be reached before next() has set it.
PgnGames::PgnGames(const std::string& text, const std::string& source) : lex(text), source(source) { advance(); }

void PgnGames::advance() { tok = lex.next(); }

bool PgnGames::fail(int line, const std::string& message) {
    *error = source + ":" + std::to_string(line) + ": " + message;
    return false;
}

// An Error token already carries the lexer's reason, which is reported instead of what was
// expected.
bool PgnGames::unexpected(const std::string& expected) {
    if (tok.kind == PgnToken::Error) return fail(tok.line, tok.text);
    const std::string found = tok.kind == PgnToken::End      ? "the end of the text"
                              : tok.kind == PgnToken::String ? "\"" + tok.text + "\""
                                                             : "'" + tok.text + "'";
    return fail(tok.line, "expected " + expected + ", found " + found);
}

bool PgnGames::next(PgnGameText& game, std::string& err) {
    error = &err;
    // Cleared first, so that after false an empty err means the end of the text and a filled one a
    // refused game.
    err.clear();
    while (tok.kind == PgnToken::Comment) advance();  // such as a file's opening words
    if (tok.kind == PgnToken::End) return false;
    PgnGameText g;
    g.number = ++count;
    if (!readTags(g) || !readMoves(g)) return false;
    // Assigned only after both parts were read, so a failed call leaves the caller's game as it
    // was.
    game = g;
    return true;
}

// Stops at the first token that is neither a tag nor a comment, so a game without tags goes
// straight on to its moves.
bool PgnGames::readTags(PgnGameText& game) {
    while (tok.kind == PgnToken::TagOpen || tok.kind == PgnToken::Comment) {
        if (tok.kind == PgnToken::Comment) {
            advance();
            continue;
        }
        advance();
        if (tok.kind != PgnToken::Symbol || !isTagName(tok.text)) return unexpected("a tag name after '['");
        const std::string name = tok.text;
        advance();
        if (tok.kind != PgnToken::String) return unexpected("the value of " + name + " in quotes");
        // Copied because the next advance() overwrites tok. The tag's line is that of its value.
        const PgnLexeme value = tok;
        advance();
        if (tok.kind != PgnToken::TagClose) return unexpected("']' after the " + name + " tag");
        advance();
        game.tags.push_back({name, value.text, value.line});
    }
    return true;
}

bool PgnGames::readMoves(PgnGameText& game) {
    int depth = 0;  // of variations
    // A case that breaks goes on to the next token; one that returns leaves tok in place, which is
    // why the result case has to step over its token itself.
    for (;; advance()) {
        // Set for every token, so that on return it holds the line of the one that ended the game.
        game.endLine = tok.line;
        switch (tok.kind) {
            case PgnToken::End:
                if (depth > 0) return fail(tok.line, "variation not closed by ')'");
                return true;
            case PgnToken::TagOpen:
                if (depth > 0) return fail(tok.line, "variation not closed by ')' before the next game's tags");
                return true;
            case PgnToken::Period:
            case PgnToken::Nag: break;
            case PgnToken::Comment:
                // Inside a variation the comment is not looked at, so a malformed clock there is
                // no error.
                if (depth == 0 && !keepClock(game)) return false;
                break;
            case PgnToken::VariationOpen: ++depth; break;
            case PgnToken::VariationClose:
                if (depth == 0) return fail(tok.line, "')' without '('");
                --depth;
                break;
            case PgnToken::Symbol:
                if (isResultToken(tok.text)) {
                    if (depth > 0) return fail(tok.line, "result " + tok.text + " inside a variation");
                    game.result = tok.text;
                    advance();
                    return true;
                }
                // Whether the text is a move at all is not decided here. From "12. Nf3 !? e5" the
                // list gets Nf3 and e5.
                if (depth == 0 && !isSkippedSymbol(tok.text)) game.moves.push_back({tok.text, tok.line});
                break;
            default: return unexpected("a move");
        }
    }
}

// A clock comment before the first move belongs to no move and is skipped.
bool PgnGames::keepClock(PgnGameText& game) {
    int64_t ms;
    std::string why;
    if (!clockOfComment(tok.text, ms, why)) return fail(tok.line, why);
    // A comment without a clock leaves an earlier reading alone; a second clock after the same
    // move replaces the first.
    if (ms != NO_CLOCK && !game.moves.empty()) game.moves.back().clockMs = ms;
    return true;
}

bool clockOfComment(const std::string& comment, int64_t& ms, std::string& error) {
    // Stays NO_CLOCK on failure as well, since ms gets the time only once the whole clock was
    // read.
    ms = NO_CLOCK;
    const size_t at = comment.find("[%clk");
    if (at == std::string::npos) return true;
    std::string_view s(comment);
    s.remove_prefix(at + 5);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Quoted in a message, cut so that it stays one readable line.
    const std::string_view written = s.substr(0, std::min<size_t>(s.find(']'), 20));
    // minutes and seconds stay unset when an earlier part fails; the chain of ok tests keeps them
    // from being used then.
    int64_t hours, minutes, seconds, fraction = 0;
    // Hours up to 6 digits keep the sum far inside 64 bits.
    bool ok = readDigits(s, 6, hours) && !s.empty() && s.front() == ':';
    if (ok) s.remove_prefix(1);
    ok = ok && readDigits(s, 2, minutes) && minutes < 60 && !s.empty() && s.front() == ':';
    if (ok) s.remove_prefix(1);
    ok = ok && readDigits(s, 2, seconds) && seconds < 60;
    if (ok && !s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        const size_t before = s.size();
        ok = readDigits(s, 3, fraction);
        // Scales the fraction to milliseconds: ".3" is one digit, so 3 becomes 30 and then 300. A
        // fourth digit stays in s and fails the test for ']' below.
        for (size_t digits = before - s.size(); digits < 3; ++digits) fraction *= 10;
    }
    if (!ok || s.empty() || s.front() != ']') {
        error = "clock [%clk " + std::string(written) + "] is not a time h:mm:ss";
        return false;
    }
    // For 1:02:03.5 this is (62 * 60 + 3) * 1000 + 500 = 3723500.
    ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

// The fraction is cut off, not rounded: 5999 gives "0:00:05". Test for NO_CLOCK before calling, as
// writeMoves does: -1 / 1000 is 0 and would read "0:00:00".
std::string clockText(int64_t ms) {
    const int64_t seconds = ms / 1000;
    const int64_t minutes = seconds / 60 % 60;
    const int64_t s = seconds % 60;
    return std::to_string(seconds / 3600) + ":" + char('0' + minutes / 10) + char('0' + minutes % 10) + ":" +
           char('0' + s / 10) + char('0' + s % 10);
}
