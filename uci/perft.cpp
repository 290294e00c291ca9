// Both rule sets count on the compact board: the standard one with its own
// legal generator, the classic one with the computer player's, which lists
// exactly the moves of getValidMoves.
#include "uci/perft.h"

#include "chess/compact_board.h"
#include "chess/standard_moves.h"

namespace uci {
namespace {

uint64_t classicPerft(const compact::Position& p, int side, int depth) {
    uint64_t total = 0;
    compact::forEachLegalMove(p, side, [&](int from, int to) {
        if (depth == 1) {
            ++total;
            return false;
        }
        compact::Position child = p;
        compact::makeMove(child, from, to, BLACK);
        total += classicPerft(child, side ^ 1, depth - 1);
        return false;
    });
    return total;
}

compact::Position compactOf(const ChessPosition& position) {
    compact::Position p;
    compact::load(p, position.board, BLACK);
    p.castling = position.castling;
    p.enPassant = int8_t(position.enPassant);
    return p;
}

}  // namespace

uint64_t perft(const ChessPosition& position, int depth) {
    if (depth <= 0) return 1;
    const compact::Position p = compactOf(position);
    if (position.rules == RuleSet::Standard) return standard::perft(p, position.toMove, depth);
    return classicPerft(p, position.toMove, depth);
}

uint64_t perftDivide(const ChessPosition& position, int depth, const std::function<void(const std::string&)>& write) {
    uint64_t total = 0;
    if (depth >= 1) {
        for (const Move& m : legalMoves(position)) {
            ChessPosition child = position;
            applyMove(child, m);
            const uint64_t n = perft(child, depth - 1);
            write(uciMoveText(m) + ": " + std::to_string(n));
            total += n;
        }
    }
    write("");
    write("Nodes searched: " + std::to_string(total));
    write("");
    return total;
}

}  // namespace uci
