#pragma once
// Games as the JSON of /api/games and /api/game/N. A game is replayed from
// the initial position by its own rules to give its moves in UCI ("e2e4",
// "e7e8q") and SAN ("e4", "O-O", "e8=Q") and its position in FEN. The classic
// rules have no castling, en passant or promotion: a pawn on its last row
// stays a pawn, and the FEN says so ("P" on rank 8), which general chess
// programs may refuse. Standard games are plain chess.
#include <string>
#include <vector>

#include "clock/game_clock.h"
#include "record/notation.h"

struct GameFacts {
    long id = 0;
    std::string white, black;
    std::string rules = "classic";  // "classic" or "standard"
    double secondsPerMove = 0;  // 0: no clock
    TimeControl timeControl;    // a timed game's; then the clocks below are known
    Millis whiteLeft = 0, blackLeft = 0;
    ClockRunning clockRunning = RUNNING_NONE;
    double moveTimeLeft = -1;   // for the side to move, while running; < 0: not known
    std::vector<BoardMove> moves;
    long moveCount = -1;  // when the moves themselves are not loaded (lists)
    bool running = false;
    std::string result = "*";
    std::string ending;
    std::string started, ended;  // ISO 8601 times, when known
};

// Text as a JSON string, quotes included. Control characters and the
// characters that matter to HTML ('<', '>', '&') are written as \u escapes,
// so the JSON is safe inside a page too; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

// The game's JSON object. A move that is not legal (a damaged record) ends
// the replay: the moves before it are given, and "error" says which.
std::string gameJson(const GameFacts& game);

// The short form of the lists: no SAN, no FEN, the number of moves and the last.
std::string gameSummaryJson(const GameFacts& game);
