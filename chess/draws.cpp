// The tracker keeps one entry per position of the game, each with the count of
// plies since the last capture or pawn move. Such a move changes the material or
// the pawns for good, so a repetition is searched only among the positions since
// the last one; the entries before it stay for take-back, unless the owner,
// who allows none, has them forgotten.
#include "chess/draws.h"

#include <algorithm>
#include <cstddef>

#include "chess/position.h"

const char* drawRuleName(DrawRule rule) {
    for (const DrawRuleEntry& e : drawRules)
        if (e.rule == rule) return e.name;
    return "";
}

bool insufficientMaterial(const Board& board) {
    int knights = 0;
    bool bishopColour[2] = {false, false};
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        switch (board[sq].kind) {
            case EMPTY:
            case KING: break;
            case KNIGHT: ++knights; break;
            case BISHOP: bishopColour[(sq / 8 + sq % 8) % 2] = true; break;
            default: return false;
        }
    }
    const bool bishops = bishopColour[0] || bishopColour[1];
    if (knights > 0) return knights == 1 && !bishops;
    return !(bishopColour[0] && bishopColour[1]);
}

bool isCaptureOrPawnMove(const Board& before, int fromRow, int fromCol, int toRow, int toCol) {
    if (!onBoard(fromRow, fromCol) || !onBoard(toRow, toCol)) return false;
    return before[fromRow * 8 + fromCol].kind == PAWN || before[toRow * 8 + toCol].kind != EMPTY;
}

namespace {

// A square in four bits: 0 empty, 1 to 6 a black piece, 7 to 12 a white one;
// 13 to 15 a square no game reaches (a kind or team out of range), by team.
uint8_t squareCode(const ChessPiece& p) {
    if (p.kind == EMPTY) return 0;
    const int team = p.team == BLACK ? 0 : p.team == WHITE ? 1 : 2;
    if (!validKind(p.kind) || team == 2) return uint8_t(13 + team);
    return uint8_t(p.kind + 6 * team);
}

}  // namespace

DrawTracker::Key DrawTracker::keyOf(const Board& board, Team toMove) {
    Key key{};
    for (int sq = 0; sq < BOARD_SQUARES; sq += 2)
        key[size_t(sq / 2)] = uint8_t(squareCode(board[sq]) | squareCode(board[sq + 1]) << 4);
    key[BOARD_SQUARES / 2] = toMove == WHITE ? 1 : 0;
    return key;
}

DrawTracker::Key DrawTracker::keyOf(const ChessPosition& position) {
    Key key = keyOf(position.board, position.toMove);
    key[BOARD_SQUARES / 2] = uint8_t(key[BOARD_SQUARES / 2] | position.castling << 1);
    key[BOARD_SQUARES / 2 + 1] = uint8_t(position.enPassant + 1);
    return key;
}

void DrawTracker::reset(const ChessPosition& position) {
    history.clear();
    history.push_back({keyOf(position), position.halfMoveClock > 0 ? position.halfMoveClock : 0});
}

void DrawTracker::recordMove(const ChessPosition& after, bool captureOrPawnMove) {
    const int plies = captureOrPawnMove || history.empty() ? 0 : history.back().plies + 1;
    history.push_back({keyOf(after), plies});
}

void DrawTracker::reset(const Board& board, Team toMove, int plies) {
    history.clear();
    history.push_back({keyOf(board, toMove), plies > 0 ? plies : 0});
}

void DrawTracker::recordMove(const Board& board, Team toMove, bool captureOrPawnMove) {
    const int plies = captureOrPawnMove || history.empty() ? 0 : history.back().plies + 1;
    history.push_back({keyOf(board, toMove), plies});
}

DrawRule DrawTracker::automaticDraw(const Board& board) const {
    for (const DrawRuleEntry& e : drawRules) {
        switch (e.rule) {
            case DrawRule::InsufficientMaterial:
                if (insufficientMaterial(board)) return e.rule;
                break;
            case DrawRule::Repetition:
                if (repetitions() >= REPETITIONS_TO_DRAW) return e.rule;
                break;
            case DrawRule::FiftyMoves:
                if (pliesSinceCaptureOrPawnMove() >= PLIES_TO_DRAW) return e.rule;
                break;
            case DrawRule::None: break;
        }
    }
    return DrawRule::None;
}

int DrawTracker::pliesSinceCaptureOrPawnMove() const { return history.empty() ? 0 : history.back().plies; }

int DrawTracker::repetitions() const {
    if (history.empty()) return 0;
    const Entry& now = history.back();
    const size_t window = size_t(now.plies) + 1 < history.size() ? size_t(now.plies) + 1 : history.size();
    int count = 0;
    for (size_t i = history.size() - window; i < history.size(); ++i)
        if (history[i].key == now.key) ++count;
    return count;
}

void DrawTracker::forgetUnrepeatable() {
    if (history.empty()) return;
    const size_t keep = std::min(size_t(history.back().plies) + 1, history.size());
    if (keep == history.size()) return;
    history.erase(history.begin(), history.end() - std::ptrdiff_t(keep));
    // The room of a long stretch without such a move is not kept for good.
    if (history.capacity() > 2 * history.size()) history.shrink_to_fit();
}

bool DrawTracker::undo() {
    if (history.size() < 2) return false;
    history.pop_back();
    return true;
}
