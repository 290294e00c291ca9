#include "record/fen.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"
#include "record/notation.h"
#include "record/shown.h"

namespace {

// Clocks above this are refused: no game gets near it, and it keeps the sum in an int.
constexpr int MAX_CLOCK = 99999999;

std::vector<std::string> fields(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string f;
    while (in >> f) out.push_back(f);
    return out;
}

bool readPlacement(const std::string& placement, Board& board, std::string& error) {
    std::memset(board, 0, sizeof(Board));
    int row = 0, col = 0;
    for (char c : placement) {
        if (c == '/') {
            if (col != 8) break;
            if (row == 7) {
                error = "FEN has more than 8 ranks";
                return false;
            }
            ++row;
            col = 0;
            continue;
        }
        int width = 1, kind = EMPTY;
        if (c >= '1' && c <= '8') {
            width = c - '0';
        } else if ((kind = kindOfLetter(c)) == EMPTY) {
            error = "FEN has an unknown piece letter " + shownChar(c) + " in rank " + rankDigit(row);
            return false;
        }
        if (col + width > 8) {
            error = std::string("FEN rank ") + rankDigit(row) + " has more than 8 files";
            return false;
        }
        if (kind != EMPTY)
            board[row * 8 + col] = ChessPiece{kind, std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK, 0};
        col += width;
    }
    if (col != 8) {
        error = std::string("FEN rank ") + rankDigit(row) + " has " + std::to_string(col) + " files instead of 8";
        return false;
    }
    if (row != 7) {
        error = "FEN has " + std::to_string(row + 1) + " ranks instead of 8";
        return false;
    }
    return true;
}

// The numbering of initBoard: BLACK counts from square 0 up, WHITE from square 63 down.
void numberLikePieces(Board& board) {
    int counts[NUM_TEAMS][NUM_PIECE_KINDS] = {};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].kind != EMPTY && board[sq].team == BLACK) board[sq].index = uint8_t(counts[BLACK][board[sq].kind]++);
    for (int sq = BOARD_SQUARES - 1; sq >= 0; --sq)
        if (board[sq].kind != EMPTY && board[sq].team == WHITE) board[sq].index = uint8_t(counts[WHITE][board[sq].kind]++);
}

bool onlyOf(const std::string& s, const char* allowed) {
    for (char c : s)
        if (std::string_view(allowed).find(c) == std::string_view::npos) return false;
    return true;
}

bool readClock(const std::string& s, int& value) {
    if (s.empty() || s.size() > 8 || !onlyOf(s, "0123456789")) return false;
    value = std::stoi(s);
    return value <= MAX_CLOCK;
}

}  // namespace

static_assert(GamePosition().enPassant == NO_SQUARE, "the record and the rules mark no en passant square alike");

namespace {

// The two position types hold the same fields under the same names.
template <typename To, typename From>
To convertPosition(const From& from) {
    To to;
    to.rules = from.rules;
    std::memcpy(to.board, from.board, sizeof(Board));
    to.toMove = from.toMove;
    to.castling = from.castling;
    to.enPassant = from.enPassant;
    to.halfMoveClock = from.halfMoveClock;
    to.fullMoveNumber = from.fullMoveNumber;
    return to;
}

}  // namespace

ChessPosition chessPositionOf(const GamePosition& position) { return convertPosition<ChessPosition>(position); }
GamePosition gamePositionOf(const ChessPosition& position) { return convertPosition<GamePosition>(position); }

GamePosition initialPosition(RuleSet rules) {
    if (rules == RuleSet::Standard) return gamePositionOf(startPosition(rules));
    GamePosition p;
    initBoard(p.board);
    p.toMove = WHITE;
    p.halfMoveClock = 0;
    p.fullMoveNumber = 1;
    return p;
}

bool samePosition(const GamePosition& a, const GamePosition& b) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece &p = a.board[sq], &q = b.board[sq];
        if (p.kind != q.kind || (p.kind != EMPTY && p.team != q.team)) return false;
    }
    return a.rules == b.rules && a.toMove == b.toMove && a.castling == b.castling && a.enPassant == b.enPassant &&
           a.halfMoveClock == b.halfMoveClock && a.fullMoveNumber == b.fullMoveNumber;
}

std::string toFen(const GamePosition& position) {
    if (position.rules == RuleSet::Standard) return fenOf(chessPositionOf(position));
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int col = 0; col < 8; ++col) {
            const ChessPiece& p = position.board[row * 8 + col];
            if (p.kind <= EMPTY || p.kind > PAWN) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            const char letter = pieceLetters[p.kind];
            fen += p.team == BLACK ? char(std::tolower(static_cast<unsigned char>(letter))) : letter;
        }
        if (empty) fen += char('0' + empty);
        if (row < 7) fen += '/';
    }
    fen += position.toMove == BLACK ? " b" : " w";
    fen += " - - " + std::to_string(position.halfMoveClock) + " " + std::to_string(position.fullMoveNumber);
    return fen;
}

bool fromFen(const std::string& text, GamePosition& position, std::string& error, RuleSet rules) {
    if (rules == RuleSet::Standard) {
        ChessPosition p;
        if (!parseFen(text, rules, p, error)) return false;
        position = gamePositionOf(p);
        return true;
    }
    const std::vector<std::string> f = fields(text);
    if (f.size() < 2 || f.size() > 6) {
        error = "FEN needs 2 to 6 fields, not " + std::to_string(f.size());
        return false;
    }
    GamePosition p{};
    if (!readPlacement(f[0], p.board, error)) return false;
    numberLikePieces(p.board);
    if (f[1] != "w" && f[1] != "b") {
        error = "FEN side to move must be w or b, not '" + f[1] + "'";
        return false;
    }
    p.toMove = f[1] == "w" ? WHITE : BLACK;
    if (f.size() > 2 && f[2] != "-" && !onlyOf(f[2], "KQkqABCDEFGHabcdefgh")) {
        error = "FEN castling field '" + f[2] + "' is neither '-' nor rights";
        return false;
    }
    int row, col;
    if (f.size() > 3 && f[3] != "-" && !(f[3].size() == 2 && readSquare(f[3].c_str(), row, col))) {
        error = "FEN en passant field '" + f[3] + "' is neither '-' nor a square";
        return false;
    }
    p.halfMoveClock = 0;
    p.fullMoveNumber = 1;
    if (f.size() > 4 && !readClock(f[4], p.halfMoveClock)) {
        error = "FEN half-move clock '" + f[4] + "' is not a count";
        return false;
    }
    if (f.size() > 5 && !readClock(f[5], p.fullMoveNumber)) {
        error = "FEN move number '" + f[5] + "' is not a count";
        return false;
    }
    if (p.fullMoveNumber == 0) p.fullMoveNumber = 1;  // some writers start at 0
    position = p;
    return true;
}
