#include "game/typed_move.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "record/notation.h"

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Legal moves between the squares of a coordinate move; one without its
// promotion piece stands for each piece it may take.
std::vector<Move> coordinateMatches(const ChessPosition& position, const Move& typed) {
    std::vector<Move> matches;
    for (const Move& m : legalMoves(position))
        if (fromSquare(m) == fromSquare(typed) && toSquare(m) == toSquare(typed) &&
            (typed.promotion == EMPTY || typed.promotion == m.promotion))
            matches.push_back(m);
    return matches;
}

// "a", "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

}  // namespace

TypedMove readTypedMove(const ChessPosition& position, const std::string& text) {
    TypedMove result;
    const std::string typed = trimmed(text);
    if (typed.empty()) {
        result.why = "Type a move, such as e4, Nf3 or e2e4";
        return result;
    }
    Move coordinates{-1, -1, -1, -1};
    const bool isCoordinates = parseUciMove(typed, coordinates) && typed != "0000";
    std::vector<Move> matches;
    if (isCoordinates) {
        matches = coordinateMatches(position, coordinates);
    } else if (!sanMatches(position, typed, matches)) {
        result.why = typed + " is not a move: type it as e4, Nf3, O-O, e8=Q or e2e4";
        return result;
    }
    if (matches.empty()) {
        result.why = typed + " is not legal here";
        return result;
    }
    if (matches.size() > 1) {
        // From the a-file on, as a player reads the board; a pawn's four
        // promotions stay in the order queen, rook, bishop, knight.
        std::stable_sort(matches.begin(), matches.end(), [](const Move& a, const Move& b) {
            return a.fromCol != b.fromCol ? a.fromCol < b.fromCol : a.fromRow > b.fromRow;
        });
        // Named as the player wrote the move, so the answer can be typed back.
        std::vector<std::string> names;
        for (const Move& m : matches) names.push_back(isCoordinates ? uciMoveText(m) : toSan(position, m));
        result.why = typed + " is ambiguous: " + alternatives(names);
        return result;
    }
    result.found = true;
    result.move = matches.front();
    return result;
}
