// The move the game sends for the computer player. The search leaves its outputs
// untouched when every move scores -100 or less (each loses the king, say); the
// game then plays the side's first legal move rather than stale values.
#include "chess/ai.h"
#include "chess/compact_board.h"

bool chooseComputerMove(Board& board, Team team, int& fromRow, int& fromCol, int& toRow, int& toCol) {
    fromRow = fromCol = toRow = toCol = -1;
    bool any = false;
    if (team == BLACK || team == WHITE) {
        compact::Position p;
        compact::load(p, board, team);
        any = compact::forEachLegalMove(p, team, [&](int from, int to) {
            fromRow = from / 8;
            fromCol = from % 8;
            toRow = to / 8;
            toCol = to % 8;
            return true;
        });
    }
    alphaBetaMove(board, team, fromRow, fromCol, toRow, toCol);
    return any;
}
