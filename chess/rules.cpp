// Move generation appends moves in the fixed order of chess/steps.h (rook: +row,
// -row, +col, -col; bishop: (+,+), (+,-), (-,-), (-,+); queen: rook directions
// then bishop directions; king: row offset outer loop, column offset inner loop).
// The legality filter keeps the survivors in that order. Kings do not attack:
// they are left out of the attack map.
//
// The legality filter asks whether the mover's king ends on a square of the
// opponent's attack map. It answers by looking outward from the king square: a
// pawn marks a diagonal square only when an enemy stands on it and a forward
// square only when it is empty, so the king's square is marked exactly when an
// opponent's knight, pawn (diagonally) or slider (along a clear line) reaches it.
#include "chess/rules.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "chess/steps.h"

namespace {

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

void addPawnMoves(const Board& board, int row, int col, int32_t team, MoveList& out) {
    const int forward = pawnForward(team);
    const int startRow = pawnStartRow(team);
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
        case KING: addSteps(board, row, col, p.team, kingSteps, 8, out); break;
        case PAWN: addPawnMoves(board, row, col, p.team, out); break;
        default: break;
    }
    return out.count;
}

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

// Whether a non-king piece of team's opponent reaches sq, a square holding a
// piece of team.
bool reachedByOpponent(const Board& board, int32_t team, int sq) {
    const int32_t enemy = opponentOf(team);
    const int row = sq / 8, col = sq % 8;
    auto holds = [&](int r, int c, int32_t kind) {
        return onBoard(r, c) && at(board, r, c).kind == kind && at(board, r, c).team == enemy;
    };
    for (const Step& s : knightSteps)
        if (holds(row + s.dr, col + s.dc, KNIGHT)) return true;
    const int pawnRow = row - pawnForward(enemy);
    if (holds(pawnRow, col + 1, PAWN) || holds(pawnRow, col - 1, PAWN)) return true;
    for (int d = 0; d < 8; ++d) {
        const int32_t slider = d < 4 ? ROOK : BISHOP;
        int r = row + queenSteps[d].dr, c = col + queenSteps[d].dc;
        while (onBoard(r, c) && at(board, r, c).kind == EMPTY) {
            r += queenSteps[d].dr;
            c += queenSteps[d].dc;
        }
        if (holds(r, c, slider) || holds(r, c, QUEEN)) return true;
    }
    return false;
}

// A side without a king counts as attacked, so it has no legal move.
bool kingAttacked(const Board& board, int32_t team) {
    const int king = findKing(board, team);
    return king < 0 || reachedByOpponent(board, team, king);
}

bool sameLine(int a, int b) {
    const int dr = a / 8 - b / 8, dc = a % 8 - b % 8;
    return dr == 0 || dc == 0 || dr == dc || dr == -dc;
}

}  // namespace

void initBoard(Board& board) {
    std::memset(board, 0, sizeof(board));
    static const int32_t backRow[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    int blackCount[NUM_PIECE_KINDS] = {};
    int whiteCount[NUM_PIECE_KINDS] = {};
    for (int c = 0; c < 8; ++c) {
        board[c] = {backRow[c], BLACK, uint8_t(blackCount[backRow[c]]++)};
        board[8 + c] = {PAWN, BLACK, uint8_t(c)};
    }
    // WHITE numbers its like pieces from the right.
    for (int c = 7; c >= 0; --c) {
        board[56 + c] = {backRow[c], WHITE, uint8_t(whiteCount[backRow[c]]++)};
        board[48 + c] = {PAWN, WHITE, uint8_t(7 - c)};
    }
}

int getValidMoves(Board& board, int row, int col, int* rows, int* cols, int pseudoLegal) {
    if (!onBoard(row, col)) return 0;
    int n = pseudoLegalMoves(board, row, col, rows, cols);
    if (pseudoLegal) return n;

    const int from = row * 8 + col;
    const int32_t team = board[from].team;
    const bool kingMoves = board[from].kind == KING;
    const int king = findKing(board, team);
    if (king < 0) return 0;
    // A move of another piece can only expose the king along the line through
    // the square it leaves.
    const bool needsTest = kingMoves || sameLine(from, king) || reachedByOpponent(board, team, king);
    if (!needsTest) return n;
    int i = 0;
    while (i < n) {
        const int to = rows[i] * 8 + cols[i];
        const ChessPiece savedFrom = board[from];
        const ChessPiece savedTo = board[to];
        board[to] = board[from];
        board[from].kind = EMPTY;
        const bool illegal = kingMoves ? kingAttacked(board, team) : reachedByOpponent(board, team, king);
        board[from] = savedFrom;
        board[to] = savedTo;
        if (illegal) {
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

bool isLegalMove(Board& board, int fromRow, int fromCol, int toRow, int toCol) {
    if (!onBoard(fromRow, fromCol) || !onBoard(toRow, toCol)) return false;
    int rows[64], cols[64];
    const int n = getValidMoves(board, fromRow, fromCol, rows, cols, 0);
    for (int i = 0; i < n; ++i)
        if (rows[i] == toRow && cols[i] == toCol) return true;
    return false;
}

int movePiece(Board& board, int fromRow, int fromCol, int toRow, int toCol) {
    if (isLegalMove(board, fromRow, fromCol, toRow, toCol)) {
        board[toRow * 8 + toCol] = board[fromRow * 8 + fromCol];
        board[fromRow * 8 + fromCol] = ChessPiece{EMPTY, BLACK, 0};
        return 1;
    }
    std::printf("invalid move!\n");
    return 0;
}

bool incheck(Board& board, int32_t team) { return kingAttacked(board, team); }

int legalMoveCount(Board& board, int32_t team) {
    int rows[64], cols[64];
    int nmoves = 0;
    for (int sq = 0; sq < BOARD_SQUARES; ++sq)
        if (board[sq].team == team) nmoves += getValidMoves(board, sq / 8, sq % 8, rows, cols, 0);
    return nmoves;
}

int gameover(Board& board, int32_t team) {
    const int nmoves = legalMoveCount(board, team);
    std::printf("nmoves %d\n", nmoves);
    if (nmoves != 0) return 0;
    std::printf("nmoves is 0\n");
    return incheck(board, team) ? 1 : 2;
}

float getScore(const Board& board, int32_t team) {
    float score = 0;
    for (const ChessPiece& p : board) {
        if (!validKind(p.kind)) continue;
        if (p.team == team)
            score += chessPieceScores[p.kind];
        else
            score -= chessPieceScores[p.kind];
    }
    return score;
}

void teamInfluence(Board& board, int32_t team, unsigned char* map) { attackMap(board, team, map); }
