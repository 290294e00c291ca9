// FEN of ChessPosition (chess/position.h), the one FEN reader and writer of
// the game. Strict where the board depends on it, lenient where writers
// differ: rights and en passant squares that cannot be used are dropped, as
// other engines drop them, so that the FEN written back is the one they write.
// Messages name the field and quote what is wrong in it.
#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include "chess/compact_board.h"
#include "chess/position.h"
#include "chess/shown.h"

namespace {

// Slot 0 is only a filler for EMPTY. kindOfLetter searches this string and fenOf indexes it by
// kind, so its order must follow PieceKind.
constexpr char pieceLetters[] = ".RNBKQP";  // by PieceKind, WHITE's letters
constexpr int MAX_CLOCK = 99999999;         // keeps a sum of clocks inside an int

// Folds case, since the letter's case tells the team and not the kind. The search starts at ROOK,
// so '.' matches nothing and gives EMPTY like any unknown character. The cast keeps a negative
// char from reaching toupper, where it would be undefined.
int kindOfLetter(char c) {
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (int kind = ROOK; kind <= PAWN; ++kind)
        if (pieceLetters[kind] == upper) return kind;
    return EMPTY;
}

char rankDigit(int row) { return char('8' - row); }

// Fills the board from row 0 (rank 8) down, with `col` counting the files already used in the
// current rank. The board is cleared first and stays half filled on an error, so the caller must
// pass one it can throw away.
bool readPlacement(const std::string& text, Board& board, std::string& error) {
    for (ChessPiece& p : board) p = ChessPiece{EMPTY, 0, 0};
    int row = 0, col = 0;
    for (char c : text) {
        if (c == '/') {
            // A slash in an unfinished rank leaves the loop, and the test below it then reports
            // the short rank: "ppp/8" gives rank 8 with 3 files.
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
        // '0' and '9' are no widths; they fall through to the letter lookup and are refused there
        // as unknown pieces.
        if (c >= '1' && c <= '8') {
            width = c - '0';
        } else if ((kind = kindOfLetter(c)) == EMPTY) {
            error = "FEN has an unknown piece letter " + shownChar(c) + " in rank " + rankDigit(row);
            return false;
        }
        // Tested before the write, so a piece never spills into the next row: with 6 files used, a
        // '3' would reach 9 and is refused. A ninth piece without a slash ends here too.
        if (col + width > 8) {
            error = std::string("FEN rank ") + rankDigit(row) + " has more than 8 files";
            return false;
        }
        // Every piece gets index 0 for now; numberLikePieces hands out the real ones once the
        // board is complete.
        if (kind != EMPTY) board[row * 8 + col] = ChessPiece{kind, std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK, 0};
        col += width;
    }
    if (col != 8) {
        error = std::string("FEN rank ") + rankDigit(row) + " has " + std::to_string(col) + " files instead of 8";
        return false;
    }
    // `row` is the index of the last rank begun, so "8/8/8" ends with row 2 and is reported as 3
    // ranks.
    if (row != 7) {
        error = "FEN has " + std::to_string(row + 1) + " ranks instead of 8";
        return false;
    }
    return true;
}

// The numbering of initBoard: BLACK counts from square 0 up, WHITE from square 63 down.
void numberLikePieces(Board& board) {
    // One counter per team and kind, so each kind starts again at 0. In the usual setup White's
    // pawn on h2 (square 55) gets 0 and the one on a2 (square 48) gets 7.
    int counts[NUM_TEAMS][NUM_PIECE_KINDS] = {};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].kind != EMPTY && board[sq].team == BLACK) board[sq].index = uint8_t(counts[BLACK][board[sq].kind]++);
    for (int sq = BOARD_SQUARES - 1; sq >= 0; --sq)
        if (board[sq].kind != EMPTY && board[sq].team == WHITE) board[sq].index = uint8_t(counts[WHITE][board[sq].kind]++);
}

bool holds(const Board& board, int sq, int kind, int team) { return board[sq].kind == kind && board[sq].team == team; }

// True for an empty string, so a caller that needs at least one character has to test for that
// itself.
bool onlyOf(const std::string& s, const char* allowed) {
    for (char c : s)
        if (std::string_view(allowed).find(c) == std::string_view::npos) return false;
    return true;
}

// Classic positions have no castling: any rights a writer put there, in the
// usual or the file-letter form, are read and dropped.
bool readCastling(const std::string& text, ChessPosition& position, std::string& error) {
    position.castling = 0;
    if (text == "-") return true;
    const std::string refused = "FEN castling field " + shownText(text) + " is neither '-' nor rights";
    if (position.rules == RuleSet::Classic) {
        if (onlyOf(text, "KQkqABCDEFGHabcdefgh")) return true;
        error = refused;
        return false;
    }
    for (char c : text) {
        const Castling* found = nullptr;
        for (const Castling& k : castlings)
            if (k.fenLetter == c) found = &k;
        // A letter that belongs to no castling, or one that appears twice, refuses the whole
        // field.
        if (!found || (position.castling & found->right)) {
            error = refused;
            return false;
        }
        position.castling |= found->right;
    }
    // A right whose king or rook is not on its starting square is dropped without an error. This
    // reads the board, so the placement must have been parsed before.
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
        error = "FEN en passant field " + shownText(text) + " is neither '-' nor a square";
        return false;
    }
    const int mover = position.toMove, other = opponentOf(mover);
    const int forward = 8 * pawnForward(mover);
    const int pawnSquare = sq - forward, behind = sq + forward;
    // The target must lie on rank 6 (row 2) for White to move and rank 3 (row 5) for Black.
    // Leaving here for other rows also keeps `pawnSquare` and `behind` on the board when they are
    // read below. For White and "e6" (20) they are e5 (28) and e7 (12).
    if (sq / 8 != (mover == WHITE ? 2 : 5)) return true;
    const Board& b = position.board;
    bool attacker = false;
    // The column test keeps a target on file a or h from wrapping round to the far end of a
    // neighbouring row.
    for (int col : {sq % 8 - 1, sq % 8 + 1})
        if (col >= 0 && col < 8 && holds(b, pawnSquare / 8 * 8 + col, PAWN, mover)) attacker = true;
    if (attacker && holds(b, pawnSquare, PAWN, other) && b[sq].kind == EMPTY && b[behind].kind == EMPTY)
        position.enPassant = sq;
    return true;
}

bool readClock(const std::string& text, int& value) {
    // The empty test is needed because onlyOf accepts an empty string and stoi would throw on it.
    // Eight digits at most always fit an int, and signs are refused as non-digits.
    if (text.empty() || text.size() > 8 || !onlyOf(text, "0123456789")) return false;
    value = std::stoi(text);
    return value <= MAX_CLOCK;
}

}  // namespace

// Parses into a local position and copies it out at the end, so `position` is unchanged on
// failure. The order matters: castling rights are checked against the board, and the en passant
// square against the board and the side to move.
bool parseFen(const std::string& text, RuleSet rules, ChessPosition& position, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    if (fields.size() < 2 || fields.size() > 6) {
        error = "FEN needs 2 to 6 fields, not " + std::to_string(fields.size());
        return false;
    }
    // Fields read from the stream are never empty, so an empty one now means it was absent.
    // Castling and en passant then become "-", while absent clocks keep their defaults of 0 and 1.
    fields.resize(6);
    for (size_t i = 2; i < 4; ++i)
        if (fields[i].empty()) fields[i] = "-";
    ChessPosition p;
    p.rules = rules;
    if (!readPlacement(fields[0], p.board, error)) return false;
    numberLikePieces(p.board);
    if (fields[1] != "w" && fields[1] != "b") {
        error = "FEN side to move must be w or b, not " + shownText(fields[1]);
        return false;
    }
    p.toMove = fields[1] == "w" ? WHITE : BLACK;
    if (!readCastling(fields[2], p, error) || !readEnPassant(fields[3], p, error)) return false;
    p.halfMoveClock = 0;
    p.fullMoveNumber = 1;
    if (!fields[4].empty() && !readClock(fields[4], p.halfMoveClock)) {
        error = "FEN half-move clock " + shownText(fields[4]) + " is not a count";
        return false;
    }
    if (!fields[5].empty() && !readClock(fields[5], p.fullMoveNumber)) {
        error = "FEN move number " + shownText(fields[5]) + " is not a count";
        return false;
    }
    if (p.fullMoveNumber < 1) p.fullMoveNumber = 1;  // some writers start at 0
    if (rules == RuleSet::Standard) {
        const std::string problem = standardPositionError(p);
        if (!problem.empty()) {
            error = "FEN is no position of the standard rules: " + problem;
            return false;
        }
    } else {
        // readEnPassant does not look at the rule set and may have kept a square, so it is cleared
        // here for classic positions. A malformed field has still been refused by then.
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
            // A run of empty squares is written when a piece ends it, and again after the last
            // column: a lone white pawn on file e gives "4P3".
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
    // squareName turns a number off the board into "-", which is how a missing en passant square
    // gets written.
    fen += " " + squareName(position.enPassant);
    fen += " " + std::to_string(position.halfMoveClock) + " " + std::to_string(position.fullMoveNumber);
    return fen;
}
