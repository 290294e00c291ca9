// FEN of ChessPosition (chess/position.h). Strict where the board depends on
// it, lenient where writers differ: rights and en passant squares that cannot
// be used are dropped, as other engines drop them, so that the FEN written back
// is the one they write.
#include <cctype>
#include <sstream>
#include <string_view>

#include "chess/compact_board.h"
#include "chess/position.h"

namespace {

constexpr char pieceLetters[] = ".RNBKQP";  // by PieceKind, WHITE's letters
constexpr int MAX_CLOCK = 99999999;         // keeps a sum of clocks inside an int

int kindOfLetter(char c) {
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (int kind = ROOK; kind <= PAWN; ++kind)
        if (pieceLetters[kind] == upper) return kind;
    return EMPTY;
}

// c as the message shows it: printable characters in quotes, others as a code.
std::string shown(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string("\"") + c + "\"";
    return "character " + std::to_string(int(static_cast<unsigned char>(c)));
}

bool readPlacement(const std::string& text, Board& board, std::string& error) {
    for (ChessPiece& p : board) p = ChessPiece{EMPTY, 0, 0};
    int row = 0, col = 0;
    for (char c : text) {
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
            error = "FEN has an unknown piece letter " + shown(c);
            return false;
        }
        if (col + width > 8) {
            error = "FEN rank " + std::to_string(8 - row) + " has more than 8 files";
            return false;
        }
        if (kind != EMPTY) board[row * 8 + col] = ChessPiece{kind, std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK, 0};
        col += width;
    }
    if (col != 8 || row != 7) {
        error = "FEN needs 8 ranks of 8 files: \"" + text + "\"";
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

bool holds(const Board& board, int sq, int kind, int team) { return board[sq].kind == kind && board[sq].team == team; }

bool readCastling(const std::string& text, ChessPosition& position, std::string& error) {
    position.castling = 0;
    if (text == "-") return true;
    for (char c : text) {
        const Castling* found = nullptr;
        for (const Castling& k : castlings)
            if (k.fenLetter == c) found = &k;
        if (!found || (position.castling & found->right)) {
            error = "FEN castling rights \"" + text + "\" are not \"-\" or some of KQkq";
            return false;
        }
        position.castling |= found->right;
    }
    for (const Castling& k : castlings)
        if (!holds(position.board, k.kingFrom, KING, k.team) || !holds(position.board, k.rookFrom, ROOK, k.team))
            position.castling &= uint8_t(~k.right);
    return true;
}

// Kept only when a pawn of the side to move can take there: the double-stepped
// pawn stands in front of it, it and the square behind it are empty.
bool readEnPassant(const std::string& text, ChessPosition& position, std::string& error) {
    position.enPassant = NO_SQUARE;
    if (text == "-") return true;
    const int sq = squareFromName(text);
    if (sq < 0) {
        error = "FEN en passant square \"" + text + "\" is not \"-\" or a square";
        return false;
    }
    const int mover = position.toMove, other = opponentOf(mover);
    const int forward = 8 * pawnForward(mover);
    const int pawnSquare = sq - forward, behind = sq + forward;
    if (sq / 8 != (mover == WHITE ? 2 : 5)) return true;
    const Board& b = position.board;
    bool attacker = false;
    for (int col : {sq % 8 - 1, sq % 8 + 1})
        if (col >= 0 && col < 8 && holds(b, pawnSquare / 8 * 8 + col, PAWN, mover)) attacker = true;
    if (attacker && holds(b, pawnSquare, PAWN, other) && b[sq].kind == EMPTY && b[behind].kind == EMPTY)
        position.enPassant = sq;
    return true;
}

bool readClock(const std::string& text, int& value) {
    if (text.empty() || text.size() > 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoi(text);
    return value <= MAX_CLOCK;
}

}  // namespace

bool parseFen(const std::string& text, RuleSet rules, ChessPosition& position, std::string& error) {
    std::istringstream in(text);
    std::string fields[6] = {"", "", "-", "-", "0", "1"};
    int count = 0;
    for (std::string f; in >> f; ++count) {
        if (count == 6) {
            error = "FEN has more than 6 fields";
            return false;
        }
        fields[count] = f;
    }
    if (count < 2) {
        error = "FEN needs at least a board and a side to move";
        return false;
    }
    ChessPosition p;
    p.rules = rules;
    if (!readPlacement(fields[0], p.board, error)) return false;
    numberLikePieces(p.board);
    if (fields[1] != "w" && fields[1] != "b") {
        error = "FEN side to move \"" + fields[1] + "\" is not w or b";
        return false;
    }
    p.toMove = fields[1] == "w" ? WHITE : BLACK;
    if (!readCastling(fields[2], p, error) || !readEnPassant(fields[3], p, error)) return false;
    if (!readClock(fields[4], p.halfMoveClock) || !readClock(fields[5], p.fullMoveNumber)) {
        error = "FEN clocks \"" + fields[4] + " " + fields[5] + "\" are not two numbers";
        return false;
    }
    if (p.fullMoveNumber < 1) p.fullMoveNumber = 1;
    if (rules == RuleSet::Standard) {
        const std::string problem = standardPositionError(p);
        if (!problem.empty()) {
            error = "FEN is no position of the standard rules: " + problem;
            return false;
        }
    } else {
        p.castling = 0;
        p.enPassant = NO_SQUARE;
    }
    position = p;
    return true;
}

std::string fenOf(const ChessPosition& position) {
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int col = 0; col < 8; ++col) {
            const ChessPiece& p = position.board[row * 8 + col];
            if (!isPiece(p)) {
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
    fen += position.toMove == WHITE ? " w " : " b ";
    std::string rights;
    for (const Castling& k : castlings)
        if (position.castling & k.right) rights += k.fenLetter;
    fen += rights.empty() ? "-" : rights;
    fen += " " + squareName(position.enPassant);
    fen += " " + std::to_string(position.halfMoveClock) + " " + std::to_string(position.fullMoveNumber);
    return fen;
}
