// The rules of both rule sets over ChessPosition. Classic moves come from
// chess/rules.h, so that they are the game's own to the letter; standard moves
// come from the generator of chess/standard_moves.h on the compact board, and
// are then played on the Board here, index bytes and all.
#include "chess/position.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/compact_board.h"
#include "chess/draws.h"
#include "chess/rules.h"
#include "chess/standard_moves.h"

namespace {

bool isStandard(const ChessPosition& position) { return position.rules == RuleSet::Standard; }

// Builds a snapshot: later changes to the position do not reach it, so it has to be made again
// after the board changes.
compact::Position compactOf(const ChessPosition& position) {
    compact::Position p;
    compact::load(p, position.board, WHITE);
    p.castling = position.castling;
    p.enPassant = int8_t(position.enPassant);
    return p;
}

// Rank of a promotion piece in the order moves list them.
int promotionRank(int kind) {
    for (int i = 0; i < 4; ++i)
        if (standard::promotionKinds[i] == kind) return i;
    return -1;
}

std::vector<Move> standardMoves(const ChessPosition& position) {
    standard::FastMoveList list;
    standard::legalMoves(compactOf(position), position.toMove, false, list);
    std::vector<Move> moves;
    moves.reserve(size_t(list.count));
    for (int i = 0; i < list.count; ++i)
        moves.push_back(moveBetween(list.moves[i].from, list.moves[i].to, list.moves[i].promotion));
    // Orders by from square, to square and promotion piece, which makes the list independent of
    // the generator's order.
    std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
        if (fromSquare(a) != fromSquare(b)) return fromSquare(a) < fromSquare(b);
        if (toSquare(a) != toSquare(b)) return toSquare(a) < toSquare(b);
        return promotionRank(a.promotion) < promotionRank(b.promotion);
    });
    return moves;
}

// Adds nothing for an empty square or a piece of the side not on turn. The moves keep promotion
// EMPTY, and since Move equality compares that field, isLegal refuses a classic move that names a
// promotion.
void appendClassicMoves(const ChessPosition& position, int sq, std::vector<Move>& moves) {
    const ChessPiece& piece = position.board[sq];
    if (piece.kind == EMPTY || piece.team != position.toMove) return;
    Board board;
    // getValidMoves works on a copy, so the caller's position cannot change.
    std::memcpy(board, position.board, sizeof(Board));
    int rows[64], cols[64];
    const int n = getValidMoves(board, sq / 8, sq % 8, rows, cols, 0);
    for (int i = 0; i < n; ++i) moves.push_back(Move{sq / 8, sq % 8, rows[i], cols[i]});
}

bool onBoardMove(const Move& m) { return onBoard(m.fromRow, m.fromCol) && onBoard(m.toRow, m.toCol); }

// The lowest index no piece of this team and kind carries.
uint8_t freeIndex(const Board& board, int team, int kind) {
    // One flag for each value an index byte can hold. With queens 0 and 2 on the board the result
    // is 1; 64 squares cannot use up all the values.
    bool used[256] = {};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].kind == kind && board[sq].team == team) used[board[sq].index] = true;
    int index = 0;
    while (index < 255 && used[index]) ++index;
    return uint8_t(index);
}

// A piece standing on `to` is simply overwritten, and the moving piece takes its index byte along.
// The two squares must differ, or the piece would be erased.
void movePieceOnBoard(Board& board, int from, int to) {
    board[to] = board[from];
    board[from] = ChessPiece{EMPTY, 0, 0};
}

// Expects a legal move and `toMove` still naming the mover; applyMove sees to both. `kind` is read
// before the board changes because later steps depend on what the piece was.
void applyStandard(ChessPosition& position, const Move& m) {
    Board& board = position.board;
    const int from = fromSquare(m), to = toSquare(m);
    const int side = position.toMove;
    const int kind = board[from].kind;
    // The pawn taken en passant stands beside the mover's starting square, not on `to`: White's e5
    // to d6 (19) removes the pawn on d5 (27). This must run before enPassant is reset below.
    if (kind == PAWN && to == position.enPassant) board[to - 8 * pawnForward(side)] = ChessPiece{EMPTY, 0, 0};
    movePieceOnBoard(board, from, to);
    if (m.promotion != EMPTY) {
        board[to].kind = EMPTY;  // not counted as a piece of its old or new kind
        board[to] = ChessPiece{m.promotion, side, freeIndex(board, side, m.promotion)};
    }
    // castlingOf gets only the two squares, so the king test keeps another piece making the same
    // step from dragging a rook along.
    if (kind == KING)
        if (const Castling* c = castlingOf(from, to)) movePieceOnBoard(board, c->rookFrom, c->rookTo);
    // Both ends count: a king or rook that leaves its starting square gives up rights, and so does
    // a rook captured on its own.
    position.castling &= rightsKeptAfterTouching(from) & rightsKeptAfterTouching(to);
    position.enPassant = NO_SQUARE;
    if (kind == PAWN && std::abs(to - from) == 16) {
        const int passed = (from + to) / 2;
        // The square is recorded only when an enemy pawn attacks it, the same kind of condition
        // readEnPassant applies. Without it, samePlacement would tell apart positions that differ
        // only in a double step no pawn can answer. For e2 to e4 (52 to 36) the square passed is
        // e3 (44).
        const uint64_t enemyPawns = compactOf(position).pieces[side ^ 1][PAWN];
        if (compact::tables.pawnFrom[side ^ 1][passed] & enemyPawns) position.enPassant = passed;
    }
}

}  // namespace

ChessPosition startPosition(RuleSet rules) {
    ChessPosition position;
    position.rules = rules;
    initBoard(position.board);
    position.castling = rules == RuleSet::Standard ? ALL_CASTLING : 0;
    return position;
}

std::string standardPositionError(const ChessPosition& position) {
    int kings[NUM_TEAMS] = {};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece& p = position.board[sq];
        if (p.kind == EMPTY) continue;
        if (!isPiece(p)) return "square " + squareName(sq) + " holds an unknown piece";
        if (p.kind == KING) ++kings[p.team];
        if (p.kind == PAWN && (sq / 8 == 0 || sq / 8 == 7))
            return "a pawn stands on square " + squareName(sq) + ", a first or last row";
    }
    for (int team = 0; team < NUM_TEAMS; ++team)
        if (kings[team] != 1)
            return std::string(teamName(team)) + " has " + std::to_string(kings[team]) + " kings instead of 1";
    // Comes after the king count, so each side has exactly one king here. A side in check while
    // the other is on turn could have its king taken at once.
    if (standard::inCheck(compactOf(position), opponentOf(position.toMove)))
        return std::string(teamName(opponentOf(position.toMove))) + " is in check but not on turn";
    return "";
}

std::vector<Move> legalMoves(const ChessPosition& position) {
    if (isStandard(position)) return standardMoves(position);
    std::vector<Move> moves;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) appendClassicMoves(position, sq, moves);
    return moves;
}

std::vector<Move> legalMovesFrom(const ChessPosition& position, int row, int col) {
    std::vector<Move> moves;
    if (!onBoard(row, col)) return moves;
    if (!isStandard(position)) {
        appendClassicMoves(position, row * 8 + col, moves);
        return moves;
    }
    // Generates and sorts the whole side's moves and then filters them, so asking for one square
    // costs as much as asking for all.
    for (const Move& m : standardMoves(position))
        if (m.fromRow == row && m.fromCol == col) moves.push_back(m);
    return moves;
}

// isLegal compares the promotion too, so a pawn move to the last row without a piece would match
// no legal move. This fills in the queen and leaves a named piece alone; it does not test
// legality.
Move withDefaultPromotion(const ChessPosition& position, const Move& move) {
    if (!isStandard(position) || !onBoardMove(move) || move.promotion != EMPTY) return move;
    const ChessPiece& piece = position.board[fromSquare(move)];
    Move m = move;
    if (piece.kind == PAWN && piece.team == position.toMove && standard::promotesOn(piece.team, toSquare(move)))
        m.promotion = QUEEN;
    return m;
}

bool isLegal(const ChessPosition& position, const Move& move) {
    if (!onBoardMove(move)) return false;
    for (const Move& m : legalMovesFrom(position, move.fromRow, move.fromCol))
        if (m == move) return true;
    return false;
}

// Reads the board as it stands before the move, so it must be called before the move is played.
// The order of the tests decides overlaps: a capture that promotes is a Promotion, and en passant
// is caught before the last line, where its empty target square would make it Plain.
MoveKind moveKind(const ChessPosition& position, const Move& move) {
    if (!isLegal(position, move)) return MoveKind::Illegal;
    const int from = fromSquare(move), to = toSquare(move);
    const int kind = position.board[from].kind;
    if (move.promotion != EMPTY) return MoveKind::Promotion;
    if (isStandard(position) && kind == KING && castlingOf(from, to)) return MoveKind::Castling;
    if (isStandard(position) && kind == PAWN && to == position.enPassant) return MoveKind::EnPassant;
    return position.board[to].kind != EMPTY ? MoveKind::Capture : MoveKind::Plain;
}

// An illegal move returns false and changes nothing. The kind and the pawn test are taken first
// because the board no longer shows them after the move.
bool applyMove(ChessPosition& position, const Move& move) {
    const MoveKind kind = moveKind(position, move);
    if (kind == MoveKind::Illegal) return false;
    const bool resetsClock = kind != MoveKind::Plain && kind != MoveKind::Castling;
    const bool pawnMove = position.board[fromSquare(move)].kind == PAWN;
    if (isStandard(position))
        applyStandard(position, move);
    else
        movePiece(position.board, move.fromRow, move.fromCol, move.toRow, move.toCol);
    // Captures and pawn moves restart the count. A quiet pawn step has kind Plain, which is why
    // `pawnMove` is needed beside `resetsClock`.
    position.halfMoveClock = resetsClock || pawnMove ? 0 : position.halfMoveClock + 1;
    if (position.toMove == BLACK) ++position.fullMoveNumber;
    // Flipped last, since applyStandard and the move number above still need the side that moved.
    position.toMove = opponentOf(position.toMove);
    return true;
}

bool inCheck(const ChessPosition& position) {
    if (isStandard(position)) return standard::inCheck(compactOf(position), position.toMove);
    Board board;
    std::memcpy(board, position.board, sizeof(Board));
    return incheck(board, position.toMove);
}

// Decides only by whether the side to move has a legal move, and looks at check just when it has
// none. The clock and the material left play no part; deadPosition answers for material.
GameState gameState(const ChessPosition& position) {
    bool canMove;
    if (isStandard(position)) {
        canMove = standard::legalMoveCount(compactOf(position), position.toMove) > 0;
    } else {
        Board board;
        std::memcpy(board, position.board, sizeof(Board));
        canMove = legalMoveCount(board, position.toMove) > 0;
    }
    if (canMove) return GameState::Playing;
    return inCheck(position) ? GameState::Checkmate : GameState::Stalemate;
}

bool deadPosition(const ChessPosition& position) { return insufficientMaterial(position.board); }

// Index bytes, clocks and the rule set are ignored, and so is the team byte of an empty square.
// Two knights of one team that have swapped places therefore still count as the same position.
bool samePlacement(const ChessPosition& a, const ChessPosition& b) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece &p = a.board[sq], &q = b.board[sq];
        if (p.kind != q.kind || (p.kind != EMPTY && p.team != q.team)) return false;
    }
    return a.toMove == b.toMove && a.castling == b.castling && a.enPassant == b.enPassant;
}
