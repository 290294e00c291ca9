#pragma once
// The record of the game being played, kept as PGN on disk.
//
// A record begins when a game begins (each CH_JOIN reply, rematches
// included) and learns its start position from the board before the first
// move, so that a game from any position is recorded as it stood. The file
// is made at the first move (or at a result that comes before any move) in
// gamesFolder(), named by recordFileName so that the folder lists games in the
// order they were played, and rewritten whole after every move, take-back and
// result through a temporary file renamed into place: a crash loses nothing,
// and a reader never sees half a file.
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/rule_set.h"
#include "net/protocol.h"
#include "record/pgn.h"

// The Site tag of the games that follow: "local", or the server's host.
void setRecordSite(const std::string& site);

// Starts the record of a new game between these players, numbered one more
// than the game before it (the Round tag counts the games of this run).
void beginRecord(const std::string& white, const std::string& black);

// Adds the move, made on `before`, in SAN and saves. A move these rules do not
// allow on `before` (the shown board has gone out of step) is not recorded;
// a line says so.
// A standard game's move is recorded by those rules (castling, en passant, a
// promotion: a queen until the board after it shows the piece chosen).
void recordMove(const Board& before, const WireMove& move, RuleSet rules = DEFAULT_RULES);

// The game clocks of the last clock frame, by Team: a move's clock comment
// is its mover's time once the frame after the move has come.
void recordClocks(const uint32_t millis[2]);

// The TimeControl tag of a timed game ("300+3"); none for an untimed one.
struct TimeControl;
void setRecordTimeControl(const TimeControl& control);

// Removes the last move (it was taken back) and any result, and saves.
void takeBackRecordedMove();

// Sets the result and how the game ended, and saves. `now` and `toMove` are
// the position, needed as the start of a game that ended before any move.
void recordResult(GameOutcome outcome, GameEnding ending, const Board& now, Team toMove,
                  RuleSet rules = DEFAULT_RULES);

const GameRecord& currentRecord();
// The position the game stands at: the record's after its last move (with
// castling rights and the en passant square) while that is the shown board
// with `toMove` on turn; else one read off the shown board as a record's start is.
struct ChessPosition;
ChessPosition livePosition(const Board& shown, Team toMove, RuleSet rules);
// The moves in SAN, in order.
const std::vector<std::string>& recordedMoves();
// The file of the current game; empty before it is first written.
const std::string& recordPath();
