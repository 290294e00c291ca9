// SAN works on a copy of the board: the rules take a mutable board for their
// trial moves, and gameover prints, so mate is told here from incheck and a
// search for any legal move. Disambiguation, like the check mark, counts legal
// moves only: a pinned piece that cannot reach the square adds nothing.
#include "record/notation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "chess/rules.h"

namespace {

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// Searches the target squares getValidMoves lists for the piece on `from`. The arrays have one
// entry for each square of the board, the most targets a piece can have.
bool canMoveTo(Board& board, int from, int to) {
    int rows[64], cols[64];
    const int n = getValidMoves(board, from / 8, from % 8, rows, cols, 0);
    for (int i = 0; i < n; ++i)
        if (rows[i] * 8 + cols[i] == to) return true;
    return false;
}

// Tells mate from check in toSan; it stops at the first piece of the team that has a move.
bool hasLegalMove(Board& board, int32_t team) {
    int rows[64], cols[64];
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].kind != EMPTY && board[sq].team == team &&
            getValidMoves(board, sq / 8, sq % 8, rows, cols, 0) > 0)
            return true;
    return false;
}

// The letters SAN names a piece by before the destination, without the capture mark.
std::string disambiguation(Board& board, int from, int to) {
    const ChessPiece mover = board[from];
    // Looks for other pieces of the same kind and team that can reach `to`, and notes whether one
    // shares the mover's file or rank.
    bool others = false, sameFile = false, sameRank = false;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (sq == from || board[sq].kind != mover.kind || board[sq].team != mover.team) continue;
        if (!canMoveTo(board, sq, to)) continue;
        others = true;
        sameFile = sameFile || sq % 8 == from % 8;
        sameRank = sameRank || sq / 8 == from / 8;
    }
    std::string s;
    if (!others) return s;
    // The file is preferred, the rank serves when the file is shared, and both are given when each
    // is shared. With queens on e4, h4 and h1, the move h4 to e1 gets "h4": e4 shares its rank and
    // h1 its file. Rooks on a1 and a5 going to a3 differ by rank only, so the first gets "1".
    if (!sameFile || sameRank) s += fileLetter(from % 8);
    if (sameFile) s += rankDigit(from / 8);
    return s;
}

// The parts of a SAN text; a row or column of -1 was not given.
struct SanParts {
    // PAWN unless a letter says otherwise, since SAN leaves the pawn's letter out.
    int kind = PAWN;
    int fromRow = -1, fromCol = -1;
    int toRow = -1, toCol = -1;
};

bool isCastling(const std::string& s) {
    return s == "O-O" || s == "O-O-O" || s == "0-0" || s == "0-0-0";
}

// Reads [piece][file][rank][x or -]file rank, the annotations already removed.
bool parseSan(const std::string& s, SanParts& parts) {
    size_t i = 0;
    // Only a capital names a piece, so the 'b' of "bxc3" stays a file and is not taken for a
    // bishop. A written 'P' is not consumed here, which makes "Pe4" fail at the end.
    if (!s.empty() && s[0] != 'P' && kindOfLetter(s[0]) != EMPTY && std::isupper(static_cast<unsigned char>(s[0]))) {
        parts.kind = kindOfLetter(s[0]);
        i = 1;
    }
    // The destination is read from the end, because what stands before it varies in length. For
    // "Nbxd7", "d7" gives row 1 and column 3, then 'b' gives fromCol 1, 'x' is skipped and i meets
    // end at 3.
    if (s.size() < i + 2 || !readSquare(s.c_str() + s.size() - 2, parts.toRow, parts.toCol)) return false;
    const size_t end = s.size() - 2;
    if (i < end && isFile(s[i])) parts.fromCol = s[i++] - 'a';
    if (i < end && isRank(s[i])) parts.fromRow = '8' - s[i++];
    if (i < end && (s[i] == 'x' || s[i] == '-')) ++i;
    // Anything left between the optional parts and the destination makes the text no SAN.
    return i == end;
}

// Standard SAN is told from the position's legal moves (chess/position.h),
// which already hold castling, en passant and each promotion piece.

std::string standardDisambiguation(const ChessPosition& p, const std::vector<Move>& legal, const Move& m) {
    const int kind = p.board[fromSquare(m)].kind;
    bool others = false, sameFile = false, sameRank = false;
    for (const Move& o : legal) {
        // The team needs no test, as the legal moves all belong to the side on turn.
        if (fromSquare(o) == fromSquare(m) || toSquare(o) != toSquare(m) || p.board[fromSquare(o)].kind != kind)
            continue;
        others = true;
        sameFile = sameFile || o.fromCol == m.fromCol;
        sameRank = sameRank || o.fromRow == m.fromRow;
    }
    std::string s;
    if (!others) return s;
    if (!sameFile || sameRank) s += fileLetter(m.fromCol);
    if (sameFile) s += rankDigit(m.fromRow);
    return s;
}

// Takes the position after the move, where the opponent is on turn. Check is tested first, so a
// position without check gets no mark whatever its state.
std::string checkMark(const ChessPosition& after) {
    if (!inCheck(after)) return "";
    return gameState(after) == GameState::Checkmate ? "#" : "+";
}

std::string standardSan(const ChessPosition& p, const Move& m) {
    const std::vector<Move> legal = legalMoves(p);
    // The list is kept for the disambiguation below, which compares m with the other legal moves.
    if (std::find(legal.begin(), legal.end(), m) == legal.end()) return "";
    const MoveKind kind = moveKind(p, m);
    const int mover = p.board[fromSquare(m)].kind;
    std::string san;
    if (kind == MoveKind::Castling) {
        san = m.toCol > m.fromCol ? "O-O" : "O-O-O";
    } else {
        // An en passant capture lands on an empty square, so the move's kind has to be asked as
        // well.
        const bool capture = p.board[toSquare(m)].kind != EMPTY || kind == MoveKind::EnPassant;
        if (mover == PAWN) {
            // The file is enough for a pawn: two pawns of one team on the same file cannot capture
            // on the same square.
            if (capture) san += fileLetter(m.fromCol);
        } else {
            san += pieceLetters[mover];
            san += standardDisambiguation(p, legal, m);
        }
        if (capture) san += 'x';
        san += squareName(m.toRow, m.toCol);
        if (m.promotion != EMPTY) san += std::string("=") + pieceLetters[m.promotion];
    }
    // The mark needs the board after the move, and p must stay as it was, so the move is made on a
    // copy.
    ChessPosition after = p;
    applyMove(after, m);
    return san + checkMark(after);
}

// Takes a promotion suffix ("=Q", or "Q" right after the rank) off s; false
// when it names no piece a pawn may become.
bool takePromotion(std::string& s, int& promotion) {
    promotion = EMPTY;
    const bool withSign = s.size() >= 4 && s[s.size() - 2] == '=';
    // "e8Q" has a rank just before its last letter, while "Nf3" has a file there and is left
    // alone. The form with '=' cannot match here too.
    const bool bare = s.size() >= 3 && isRank(s[s.size() - 2]) && std::isalpha(static_cast<unsigned char>(s.back()));
    if (!withSign && !bare) return true;
    promotion = kindOfLetter(s.back());
    s.resize(s.size() - (withSign ? 2 : 1));
    // Rejects "e8=K" as well as a letter that names no piece, which kindOfLetter turns into EMPTY.
    return promotion == QUEEN || promotion == ROOK || promotion == BISHOP || promotion == KNIGHT;
}

// The legal moves s (annotations already removed) may name; false when it is
// not SAN. A promotion without its piece names each of the four.
bool matchSan(const ChessPosition& p, const std::string& text, std::vector<Move>& matches) {
    std::string s = text;
    const std::vector<Move> legal = legalMoves(p);
    if (isCastling(s)) {
        // The king ends on the g file (column 6) for the short text of 3 characters and on the c
        // file (column 2) for the long one.
        const int toCol = s.size() == 3 ? 6 : 2;
        for (const Move& m : legal)
            if (moveKind(p, m) == MoveKind::Castling && m.toCol == toCol) matches.push_back(m);
        // True even without a match: the text is SAN, so the caller reports an illegal move and
        // not a malformed one.
        return true;
    }
    int promotion;
    SanParts parts;
    // The suffix comes off first, because parseSan expects the destination square at the very end.
    if (!takePromotion(s, promotion) || !parseSan(s, parts) || (promotion != EMPTY && parts.kind != PAWN))
        return false;
    // Without this, "d5" would also match a pawn on e4 capturing on d5. A file given in the text,
    // as in "exd5", is kept.
    if (parts.kind == PAWN && parts.fromCol < 0) parts.fromCol = parts.toCol;
    for (const Move& m : legal) {
        if (p.board[fromSquare(m)].kind != parts.kind || m.toRow != parts.toRow || m.toCol != parts.toCol) continue;
        if ((parts.fromRow >= 0 && m.fromRow != parts.fromRow) || (parts.fromCol >= 0 && m.fromCol != parts.fromCol))
            continue;
        // With no piece given, a promotion's four moves all pass. With one given, an ordinary pawn
        // move such as "e4=Q" matches nothing.
        if (promotion == EMPTY || m.promotion == promotion) matches.push_back(m);
    }
    return true;
}

// Has to run before the parsing, which counts from the end of the text: "Qh5+!" becomes "Qh5".
std::string withoutAnnotations(std::string s) {
    while (!s.empty() && std::string_view("+#!?").find(s.back()) != std::string_view::npos) s.pop_back();
    return s;
}

bool standardFromSan(const ChessPosition& p, const std::string& text, Move& move, std::string& error) {
    const std::string where = text + " for " + teamName(p.toMove);
    std::vector<Move> matches;
    if (!matchSan(p, withoutAnnotations(text), matches)) {
        error = "not a move: " + where;
        return false;
    }
    if (matches.size() == 1) {
        move = matches.front();
        return true;
    }
    // Several matches that share both squares differ only in the promotion piece, as with "e8"
    // from e7. They get a message of their own, since no square of departure could settle them.
    const bool promotes = !matches.empty() && matches.front().promotion != EMPTY &&
                          std::all_of(matches.begin(), matches.end(), [&](const Move& m) {
                              return fromSquare(m) == fromSquare(matches.front()) && toSquare(m) == toSquare(matches.front());
                          });
    if (promotes)
        error = "promotion without the piece (=Q, =R, =B or =N): " + where;
    else
        error = (matches.empty() ? "illegal move " : "ambiguous move ") + where;
    return false;
}

}  // namespace

int kindOfLetter(char letter) {
    const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    // Starts after the blank that stands for EMPTY, so a space matches no piece.
    for (int kind = ROOK; kind <= PAWN; ++kind)
        if (pieceLetters[kind] == upper) return kind;
    return EMPTY;
}

// Row 4, column 4 gives 'a' + 4 and '8' - 4, which is "e4".
std::string squareName(int row, int col) { return {fileLetter(col), rankDigit(row)}; }

// The second character is read only when the first is a file, so an empty string is refused at its
// terminator. On failure row and col keep their values.
bool readSquare(const char* text, int& row, int& col) {
    if (!isFile(text[0]) || !isRank(text[1])) return false;
    col = text[0] - 'a';
    row = '8' - text[1];
    return true;
}

std::string toSan(const Board& board, int fromRow, int fromCol, int toRow, int toCol) {
    if (!onBoard(fromRow, fromCol) || !onBoard(toRow, toCol)) return "";
    Board b;
    // Board is an array and cannot be assigned, so its bytes are copied.
    std::memcpy(b, board, sizeof(Board));
    const int from = fromRow * 8 + fromCol, to = toRow * 8 + toCol;
    const ChessPiece mover = b[from];
    // The side on turn is not known here: a legal move of either team gets its SAN.
    if (mover.kind == EMPTY || !canMoveTo(b, from, to)) return "";
    // Read before movePiece below, which fills the destination square. The disambiguation needs
    // the board before the move for the same reason.
    const bool capture = b[to].kind != EMPTY;
    std::string san;
    if (mover.kind == PAWN) {
        if (capture) san += fileLetter(fromCol);
    } else {
        san += pieceLetters[mover.kind];
        san += disambiguation(b, from, to);
    }
    if (capture) san += 'x';
    san += squareName(toRow, toCol);
    movePiece(b, fromRow, fromCol, toRow, toCol);
    const int32_t other = opponentOf(mover.team);
    if (incheck(b, other)) san += hasLegalMove(b, other) ? '+' : '#';
    return san;
}

bool fromSan(const Board& board, Team side, const std::string& text, BoardMove& move, std::string& error) {
    const std::string where = text + " for " + teamName(side);
    std::string s = text;
    while (!s.empty() && std::string_view("+#!?").find(s.back()) != std::string_view::npos) s.pop_back();
    // Tested before parseSan, which would refuse the text with the less helpful "not a move".
    if (isCastling(s)) {
        error = "castling is not part of these rules: " + where;
        return false;
    }
    SanParts parts;
    if (!parseSan(s, parts)) {
        // Both "e8=Q" and "e8Q" fail to parse because they do not end in a square; this picks them
        // out for their own message.
        const bool promotion = s.find('=') != std::string::npos ||
                               (s.size() >= 3 && kindOfLetter(s.back()) != EMPTY && isRank(s[s.size() - 2]));
        error = (promotion ? "promotion is not part of these rules: " : "not a move: ") + where;
        return false;
    }
    if (parts.kind == PAWN && parts.fromCol < 0) parts.fromCol = parts.toCol;

    Board b;
    std::memcpy(b, board, sizeof(Board));
    int found = 0;
    int rows[64], cols[64];
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        if (b[sq].kind != parts.kind || b[sq].team != side) continue;
        if ((parts.fromRow >= 0 && sq / 8 != parts.fromRow) || (parts.fromCol >= 0 && sq % 8 != parts.fromCol))
            continue;
        const int n = getValidMoves(b, sq / 8, sq % 8, rows, cols, 0);
        for (int i = 0; i < n; ++i) {
            if (rows[i] != parts.toRow || cols[i] != parts.toCol) continue;
            // Overwritten by each match, so `move` is meaningful only when the function returns
            // true.
            move = BoardMove{sq / 8, sq % 8, parts.toRow, parts.toCol};
            ++found;
        }
    }
    if (found == 1) return true;
    error = (found == 0 ? "illegal move " : "ambiguous move ") + where;
    return false;
}

std::string toSan(const ChessPosition& position, const Move& move) {
    if (position.rules == RuleSet::Standard) return standardSan(position, move);
    // The board overload has no parameter for a promotion and would drop it silently, so the move
    // is refused here.
    if (move.promotion != EMPTY) return "";
    return toSan(position.board, move.fromRow, move.fromCol, move.toRow, move.toCol);
}

bool fromSan(const ChessPosition& position, const std::string& text, Move& move, std::string& error) {
    if (position.rules == RuleSet::Standard) return standardFromSan(position, text, move, error);
    return fromSan(position.board, position.toMove, text, move, error);
}

bool sanMatches(const ChessPosition& position, const std::string& text, std::vector<Move>& matches) {
    // Results from an earlier call must not mix with these, as matchSan only appends.
    matches.clear();
    const std::string s = withoutAnnotations(text);
    // The classic rules have neither mark: such text names no move of theirs.
    if (position.rules != RuleSet::Standard && (isCastling(s) || s.find('=') != std::string::npos))
        return true;
    return matchSan(position, s, matches);
}
