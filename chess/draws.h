#pragma once
// Automatic draws. Once the side to move is neither mated nor stalemated (the
// caller asks gameover first), the game ends drawn by the first rule of
// drawRules that holds. Material comes first because a position in which
// neither side can mate is drawn whatever led to it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chess/board.h"

struct ChessPosition;

enum class DrawRule { None = 0, Repetition, FiftyMoves, InsufficientMaterial };

struct DrawRuleEntry {
    DrawRule rule;
    const char* name;
};

constexpr DrawRuleEntry drawRules[] = {
    {DrawRule::InsufficientMaterial, "insufficient material"},
    {DrawRule::Repetition, "threefold repetition"},
    {DrawRule::FiftyMoves, "fifty-move rule"},
};

// The third occurrence of a position draws; so do 50 moves by each side
// without a capture or a pawn move.
constexpr int REPETITIONS_TO_DRAW = 3;
constexpr int PLIES_TO_DRAW = 100;

// The name in drawRules, or "" for None.
const char* drawRuleName(DrawRule rule);

// Neither side can ever mate: the kings alone, a king and one knight against a
// king, or kings and bishops only with every bishop on squares of one colour.
// Any pawn counts as mating material, even one stuck on its last row: it still
// takes a square from the other king.
bool insufficientMaterial(const Board& board);

// Whether moving the piece on (fromRow, fromCol) is a pawn move or takes a
// piece: the moves after which no earlier position can come back.
bool isCaptureOrPawnMove(const Board& before, int fromRow, int fromCol, int toRow, int toCol);

// The positions of one game since its start, enough to tell the automatic draws
// and to take moves back. A position is every square's kind and team (not the
// index byte) and the side to move.
class DrawTracker {
public:
    // A new game from `board` with `toMove` on turn, `plies` half-moves after the
    // last capture or pawn move (the half-move clock of a set-up position).
    void reset(const Board& board, Team toMove, int plies = 0);
    // After a move has been applied: the position now, the side now on turn, and
    // whether the move was a capture or a pawn move (which clears the count).
    void recordMove(const Board& board, Team toMove, bool captureOrPawnMove);
    // The rule that ends the game in the current position, or None.
    DrawRule automaticDraw(const Board& board) const;
    int pliesSinceCaptureOrPawnMove() const;
    // How often the current position has occurred, this time included.
    int repetitions() const;
    // The same for a position of either rule set (chess/position.h), whose
    // castling rights and en passant square are part of what repeats.
    void reset(const ChessPosition& position);
    void recordMove(const ChessPosition& after, bool captureOrPawnMove);
    // Takes the last move back (for take-back in a local game); false when there is none.
    bool undo();
    // Forgets the positions from before the last capture or pawn move: they
    // can never come again, so only undo needs them. A long game then keeps
    // the positions since its last such move, not all of them.
    void forgetUnrepeatable();

private:
    // Every square in four bits (two to a byte: a game keeps one key per
    // ply), then the side to move with castling rights, and the en passant
    // square.
    using Key = std::array<uint8_t, BOARD_SQUARES / 2 + 2>;
    struct Entry {
        Key key;
        int plies;
    };
    static Key keyOf(const Board& board, Team toMove);
    static Key keyOf(const ChessPosition& position);
    std::vector<Entry> history;
};
