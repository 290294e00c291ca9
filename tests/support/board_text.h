#pragma once
// Boards written as 64 characters, row 0 (BLACK's back row) first, columns
// left to right: '.' empty, lower case BLACK, upper case WHITE, letters
// r n b k q p. Like pieces are numbered in the order they appear.
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

#include "chess/board.h"

inline int kindFromLetter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'r': return ROOK;
        case 'n': return KNIGHT;
        case 'b': return BISHOP;
        case 'k': return KING;
        case 'q': return QUEEN;
        case 'p': return PAWN;
        default: return EMPTY;
    }
}

inline void boardFromText(Board& board, const std::string& text) {
    std::string squares;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) squares += c;
    if (squares.size() != BOARD_SQUARES) throw std::invalid_argument("board text needs 64 squares: " + text);
    std::memset(board, 0, sizeof(board));
    int counts[NUM_TEAMS][NUM_PIECE_KINDS] = {};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const char c = squares[size_t(sq)];
        if (c == '.') continue;
        const int kind = kindFromLetter(c);
        if (kind == EMPTY) throw std::invalid_argument(std::string("bad square letter ") + c);
        const int team = std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK;
        board[sq] = ChessPiece{kind, team, uint8_t(counts[team][kind]++)};
    }
}

inline std::string boardToText(const Board& board) {
    static const char letters[] = ".rnbkqp";
    std::string text;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece& p = board[sq];
        char c = validKind(p.kind) ? letters[p.kind] : '?';
        if (p.kind != EMPTY && p.team == WHITE) c = char(std::toupper(static_cast<unsigned char>(c)));
        text += c;
        if (sq % 8 == 7 && sq != 63) text += ' ';
    }
    return text;
}
