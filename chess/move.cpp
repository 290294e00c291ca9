/*
 * Converts squares and moves to and from coordinate text. Squares count from a8 as 0 to h1 as 63,
 * so "e4" is 36. Only the form is checked: parseUciMove takes any two squares, even equal ones,
 * and does not test legality.
 */
#include "chess/move.h"

namespace {

struct PromotionLetter {
    int kind;
    char letter;
};

constexpr PromotionLetter promotionLetters[] = {{QUEEN, 'q'}, {ROOK, 'r'}, {BISHOP, 'b'}, {KNIGHT, 'n'}};

bool onBoardSquare(int row, int col) { return row >= 0 && row < 8 && col >= 0 && col < 8; }

}  // namespace

std::string squareName(int square) {
    if (square < 0 || square >= 64) return "-";
    return std::string{char('a' + square % 8), char('8' - square / 8)};
}

int squareFromName(const std::string& text) {
    if (text.size() != 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
    return ('8' - text[1]) * 8 + (text[0] - 'a');
}

std::string uciMoveText(const Move& m) {
    if (!onBoardSquare(m.fromRow, m.fromCol) || !onBoardSquare(m.toRow, m.toCol)) return "0000";
    std::string text = squareName(fromSquare(m)) + squareName(toSquare(m));
    // A promotion kind outside the table, EMPTY included, adds no letter.
    for (const PromotionLetter& p : promotionLetters)
        if (p.kind == m.promotion) text += p.letter;
    return text;
}

bool parseUciMove(const std::string& text, Move& m) {
    if (text.size() != 4 && text.size() != 5) return false;
    const int from = squareFromName(text.substr(0, 2)), to = squareFromName(text.substr(2, 2));
    if (from < 0 || to < 0) return false;
    int promotion = EMPTY;
    if (text.size() == 5) {
        for (const PromotionLetter& p : promotionLetters)
            if (p.letter == text[4]) promotion = p.kind;
        // A fifth character must be one of the lower-case letters, so "e7e8Q" and "e7e8k" fail and
        // leave `m` as it was.
        if (promotion == EMPTY) return false;
    }
    m = moveBetween(from, to, promotion);
    return true;
}
