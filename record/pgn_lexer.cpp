/*
 * Cuts PGN text into tokens, one for each call of next(). White space and escape lines are passed
 * over first, then the character at pos decides the kind of token, and the longer kinds have a
 * helper that moves pos behind them. The helpers share pos and line, which only move forward, so a
 * token's line has to be noted before a line break is crossed. Text that cannot be read comes back
 * as an Error token, sometimes with pos unmoved, so a caller must stop there instead of reading
 * on.
 */
#include "record/pgn_lexer.h"

#include <cctype>
#include <string_view>

#include "chess/shown.h"

namespace {

// With '/', '-' and '=' among them, "1/2-1/2" and "e8=Q+" stay whole. The period is not, so
// "12.e4" becomes "12", "." and "e4".
bool isSymbolChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_+#=:-/!?*").find(c) != std::string_view::npos;
}

// What some writers put after an en passant capture ("exd6 e.p."): one token,
// which its periods would otherwise split.
constexpr std::string_view EN_PASSANT_MARK = "e.p.";
constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

}  // namespace

PgnLexer::PgnLexer(const std::string& text) : s(text) {
    // substr stops at the end of a shorter text, so the comparison needs no length test.
    if (std::string_view(s).substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) pos = BYTE_ORDER_MARK.size();
}

PgnLexeme PgnLexer::next() {
    skipSpaceAndEscapes();
    // pos stays at the end, so further calls give End again.
    if (pos == s.size()) return {PgnToken::End, "", line};
    const char c = s[pos];
    const int at = line;
    switch (c) {
        case '[': ++pos; return {PgnToken::TagOpen, "[", at};
        case ']': ++pos; return {PgnToken::TagClose, "]", at};
        case '(': ++pos; return {PgnToken::VariationOpen, "(", at};
        case ')': ++pos; return {PgnToken::VariationClose, ")", at};
        case '.': ++pos; return {PgnToken::Period, ".", at};
        case '"': return quoted();
        case '$': return nag();
        case '{': return braceComment();
        case ';': return lineComment();
        default: break;
    }
    // Must come before the symbol scan, which would take the "e" alone.
    if (std::string_view(s).substr(pos, EN_PASSANT_MARK.size()) == EN_PASSANT_MARK) {
        pos += EN_PASSANT_MARK.size();
        return {PgnToken::Symbol, std::string(EN_PASSANT_MARK), at};
    }
    if (!isSymbolChar(c)) return {PgnToken::Error, "unexpected " + shownChar(c), at};
    const size_t start = pos;
    while (pos < s.size() && isSymbolChar(s[pos])) ++pos;
    return {PgnToken::Symbol, s.substr(start, pos - start), at};
}

// White space, and lines that start with '%' (escapes to other programs).
void PgnLexer::skipSpaceAndEscapes() {
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == '%' && (pos == 0 || s[pos - 1] == '\n')) {
            // Stops at the line break, which the next round of the loop counts.
            skipLine();
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // Only '\n' counts, so "\r\n" is one line.
            if (c == '\n') ++line;
            ++pos;
        } else {
            break;
        }
    }
}

void PgnLexer::skipLine() {
    while (pos < s.size() && s[pos] != '\n') ++pos;
}

PgnLexeme PgnLexer::braceComment() {
    const int at = line;
    // Comments do not nest: the first '}' closes, whatever '{' stand before it.
    const size_t close = s.find('}', pos);
    if (close == std::string::npos) return {PgnToken::Error, "comment not closed: '{' opened here has no '}'", at};
    const std::string text = s.substr(pos + 1, close - pos - 1);
    for (; pos <= close; ++pos)
        if (s[pos] == '\n') ++line;
    return {PgnToken::Comment, text, at};
}

PgnLexeme PgnLexer::lineComment() {
    const size_t start = ++pos;
    skipLine();
    // The line break is still unread, so line is the comment's own.
    return {PgnToken::Comment, s.substr(start, pos - start), line};
}

PgnLexeme PgnLexer::quoted() {
    const int at = line;
    std::string value;
    for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
        if (s[pos] == '\n') break;
        // A backslash is dropped only before a quote or another backslash; before other characters
        // it is kept as text.
        if (s[pos] == '\\' && pos + 1 < s.size() && (s[pos + 1] == '"' || s[pos + 1] == '\\')) ++pos;
        value += s[pos];
    }
    if (pos == s.size() || s[pos] != '"') return {PgnToken::Error, "tag value not closed by '\"' on its line", at};
    ++pos;
    return {PgnToken::String, value, at};
}

PgnLexeme PgnLexer::nag() {
    const size_t start = ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos == start) return {PgnToken::Error, "'$' without a number", line};
    // The number stays text, so its length has no limit here.
    return {PgnToken::Nag, s.substr(start, pos - start), line};
}
