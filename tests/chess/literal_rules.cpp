// The move rules written the plain way: one full attack map per candidate move in
// the legality filter. Kept unchanged as the reference that the fast rules and the
// fast computer player are compared against.
#include "tests/chess/literal_rules.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace literal {

namespace {

struct Step {
    int dr, dc;
};

constexpr Step rookSteps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Step bishopSteps[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr Step queenSteps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr Step knightSteps[8] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};

// Appends to two parallel arrays owned by the caller, with no bound check. The arrays of 64 used
// here are ample, since a queen, the piece with the widest reach, has at most 27 target squares.
struct MoveList {
    int* rows;
    int* cols;
    int count;
    void add(int r, int c) {
        rows[count] = r;
        cols[count] = c;
        ++count;
    }
};

const ChessPiece& at(const Board& board, int row, int col) { return board[row * 8 + col]; }

// On the board and empty or held by the other team.
bool acceptable(const Board& board, int row, int col, int32_t team) {
    if (!onBoard(row, col)) return false;
    const ChessPiece& p = at(board, row, col);
    return p.kind == EMPTY || p.team != team;
}

// Slides along each direction until the edge or the first piece. That piece's square is added when
// it belongs to the other team, so a capture ends the ray and an own piece ends it one square
// earlier.
void addRays(const Board& board, int row, int col, int32_t team, const Step* steps, int nsteps, MoveList& out) {
    for (int s = 0; s < nsteps; ++s) {
        int r = row + steps[s].dr;
        int c = col + steps[s].dc;
        while (onBoard(r, c)) {
            const ChessPiece& p = at(board, r, c);
            if (p.kind != EMPTY) {
                if (p.team != team) out.add(r, c);
                break;
            }
            out.add(r, c);
            r += steps[s].dr;
            c += steps[s].dc;
        }
    }
}

void addSteps(const Board& board, int row, int col, int32_t team, const Step* steps, int nsteps, MoveList& out) {
    for (int s = 0; s < nsteps; ++s) {
        const int r = row + steps[s].dr;
        const int c = col + steps[s].dc;
        if (acceptable(board, r, c, team)) out.add(r, c);
    }
}

void addKingMoves(const Board& board, int row, int col, int32_t team, MoveList& out) {
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if ((dr != 0 || dc != 0) && acceptable(board, row + dr, col + dc, team)) out.add(row + dr, col + dc);
}

void addPawnMoves(const Board& board, int row, int col, int32_t team, MoveList& out) {
    // Row 0 is the rank farthest from WHITE, so BLACK pawns advance to higher rows and WHITE pawns
    // to lower ones. From its start a BLACK pawn on row 1 can reach rows 2 and 3, a WHITE one on
    // row 6 can reach rows 5 and 4.
    const int forward = team == BLACK ? 1 : -1;
    const int startRow = team == BLACK ? 1 : 6;
    const int r = row + forward;
    bool stepped = false;
    if (onBoard(r, col) && at(board, r, col).kind == EMPTY) {
        out.add(r, col);
        stepped = true;
    }
    for (int dc : {1, -1}) {
        if (onBoard(r, col + dc)) {
            const ChessPiece& p = at(board, r, col + dc);
            if (p.kind != EMPTY && p.team != team) out.add(r, col + dc);
        }
    }
    // The double step depends on stepped as well, or a pawn could jump over a piece standing right
    // in front of it.
    if (stepped && row == startRow && onBoard(r + forward, col) && at(board, r + forward, col).kind == EMPTY)
        out.add(r + forward, col);
}

int pseudoLegalMoves(const Board& board, int row, int col, int* rows, int* cols) {
    MoveList out{rows, cols, 0};
    const ChessPiece& p = at(board, row, col);
    switch (p.kind) {
        case ROOK: addRays(board, row, col, p.team, rookSteps, 4, out); break;
        case KNIGHT: addSteps(board, row, col, p.team, knightSteps, 8, out); break;
        case BISHOP: addRays(board, row, col, p.team, bishopSteps, 4, out); break;
        case QUEEN: addRays(board, row, col, p.team, queenSteps, 8, out); break;
        case KING: addKingMoves(board, row, col, p.team, out); break;
        case PAWN: addPawnMoves(board, row, col, p.team, out); break;
        default: break;
    }
    return out.count;
}

// Marks the squares team's pieces can move to, with kings left out, so under these rules two kings
// may stand side by side. Pawns mark their straight steps, and their diagonals only where there is
// a piece to take. For a king's own square the map is still exact: a straight step can't land on
// an occupied square, and a king on a pawn's diagonal is itself a piece to take.
void attackMap(Board& board, int32_t team, unsigned char* map) {
    std::memset(map, 0, BOARD_SQUARES);
    int rows[64], cols[64];
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        const ChessPiece& p = board[sq];
        if (p.team != team || p.kind == EMPTY || p.kind == KING) continue;
        const int n = pseudoLegalMoves(board, sq / 8, sq % 8, rows, cols);
        for (int i = 0; i < n; ++i) map[rows[i] * 8 + cols[i]] = 1;
    }
}

// Index of team's king, or -1 when it has none.
int findKing(const Board& board, int32_t team) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].team == team && board[sq].kind == KING) return sq;
    return -1;
}

bool kingAttacked(Board& board, int32_t team) {
    unsigned char map[BOARD_SQUARES];
    attackMap(board, opponentOf(team), map);
    const int king = findKing(board, team);
    // A team without a king counts as attacked, so getValidMoves rejects all its moves and
    // gameover returns 1.
    return king < 0 || map[king] != 0;
}

}  // namespace

int getValidMoves(Board& board, int row, int col, int* rows, int* cols, int pseudoLegal) {
    if (!onBoard(row, col)) return 0;
    int n = pseudoLegalMoves(board, row, col, rows, cols);
    if (pseudoLegal) return n;

    const int from = row * 8 + col;
    const int32_t team = board[from].team;
    int i = 0;
    while (i < n) {
        const int to = rows[i] * 8 + cols[i];
        // Both squares are saved whole because the trial move is played on the caller's board.
        // They must be put back before the next candidate is tried, or later trials would start
        // from a wrong position.
        const ChessPiece savedFrom = board[from];
        const ChessPiece savedTo = board[to];
        board[to] = board[from];
        board[from].kind = EMPTY;
        const bool illegal = kingAttacked(board, team);
        board[from] = savedFrom;
        board[to] = savedTo;
        if (illegal) {
            // Closes the gap so the remaining moves keep their order; i stays put because the next
            // candidate has just moved into its slot.
            for (int j = i + 1; j < n; ++j) {
                rows[j - 1] = rows[j];
                cols[j - 1] = cols[j];
            }
            --n;
        } else {
            ++i;
        }
    }
    return n;
}

int movePiece(Board& board, int fromRow, int fromCol, int toRow, int toCol) {
    if (onBoard(fromRow, fromCol) && onBoard(toRow, toCol)) {
        int rows[64], cols[64];
        const int n = getValidMoves(board, fromRow, fromCol, rows, cols, 0);
        for (int i = 0; i < n; ++i) {
            if (rows[i] == toRow && cols[i] == toCol) {
                board[toRow * 8 + toCol] = board[fromRow * 8 + fromCol];
                board[fromRow * 8 + fromCol] = ChessPiece{EMPTY, BLACK, 0};
                return 1;
            }
        }
    }
    std::printf("invalid move!\n");
    return 0;
}

bool incheck(Board& board, int32_t team) { return kingAttacked(board, team); }

// Returns 0 while team has a legal move, 1 for checkmate and 2 for stalemate. Empty squares whose
// team field happens to match add nothing, as pseudoLegalMoves lists no moves for them.
int gameover(Board& board, int32_t team) {
    int rows[64], cols[64];
    int nmoves = 0;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].team == team) nmoves += getValidMoves(board, sq / 8, sq % 8, rows, cols, 0);
    std::printf("nmoves %d\n", nmoves);
    if (nmoves != 0) return 0;
    std::printf("nmoves is 0\n");
    return incheck(board, team) ? 1 : 2;
}

float getScore(const Board& board, int32_t team) {
    float score = 0;
    for (const ChessPiece& p : board) {
        // The kind is an index into chessPieceScores below, so other values have to be skipped
        // first.
        if (!validKind(p.kind)) continue;
        if (p.team == team)
            score += chessPieceScores[p.kind];
        else
            score -= chessPieceScores[p.kind];
    }
    return score;
}

void teamInfluence(Board& board, int32_t team, unsigned char* map) { attackMap(board, team, map); }

}  // namespace literal
