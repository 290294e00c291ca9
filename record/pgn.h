#pragma once
// Games as PGN text, one game per file.
//
// The writer puts the seven tags every PGN reader expects, in their order
// (Event, Site, Date, Round, White, Black, Result), then Variant naming these
// rules, Termination, SetUp and FEN when the game does not start from the
// initial position, and the caller's other tags; then the moves in SAN
// (record/notation.h), numbered, in lines of at most 79 characters, ending with
// the result.
//
// The reader takes what such files hold and what other writers commonly add:
// move numbers, comments in braces or after ';', NAGs ($n), "!" and "?"
// annotations, and variations in parentheses, which it skips. Every move must
// be legal under these rules; a bad file is refused with a message naming its
// line ("game.pgn:12: illegal move Nf3 for white").
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "record/fen.h"
#include "record/notation.h"

// The Variant tag of every game written: other readers must not assume full chess.
constexpr const char* PGN_VARIANT = "No castling, en passant or promotion";

struct GameRecord {
    std::string event = "?";
    std::string site = "?";
    std::string date = "????.??.??";  // YYYY.MM.DD, see pgnDate
    std::string round = "?";
    std::string white = "?";
    std::string black = "?";
    std::string result = "*";  // "1-0", "0-1", "1/2-1/2", or "*" for a game that goes on
    // Standard values: "normal", "time forfeit", "abandoned", "rules infraction",
    // "unterminated"... Empty: "unterminated" for "*", else "normal".
    std::string termination;
    std::vector<std::pair<std::string, std::string>> otherTags;  // written after the others, in order
    GamePosition start = initialPosition();
    std::vector<BoardMove> moves;
};

// The whole PGN text of the game. False with a message when a move is not
// legal for the side on turn, the result is not a result token, or a tag name
// is not one PGN allows (letters, digits, '_').
bool writePgn(const GameRecord& game, std::string& text, std::string& error);

// Reads one game from text; `source` names it in messages ("game.pgn").
bool readPgn(const std::string& text, const std::string& source, GameRecord& game, std::string& error);
// Reads one game from the file at path.
bool readPgnFile(const std::string& path, GameRecord& game, std::string& error);

// Whether text is one of the four results: "1-0" (white won), "0-1" (black
// won), "1/2-1/2" (drawn) or "*" (not ended).
bool isResultToken(const std::string& text);

// Whether a tag name is one PGN allows: a letter, then letters, digits and '_'.
bool isTagName(const std::string& name);

// The Date tag's value for a time: "2024.05.01", in local time.
std::string pgnDate(std::time_t when);
