#pragma once
// Leaf count of the legal-move tree with the computer player's move generator,
// visiting every move one by one as the search does.
#include "chess/compact_board.h"

inline long compactPerft(const compact::Position& p, int side, int depth) {
    long total = 0;
    if (depth == 1) {
        compact::forEachLegalMove(p, side, [&](int, int) {
            ++total;
            return false;
        });
        return total;
    }
    compact::forEachLegalMove(p, side, [&](int from, int to) {
        compact::Position child = p;
        compact::makeMove(child, from, to, BLACK);
        total += compactPerft(child, side ^ 1, depth - 1);
        return false;
    });
    return total;
}
