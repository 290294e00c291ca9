#pragma once
// Games as PGN text.
//
// The writer puts the seven tags every PGN reader expects, in their order
// (Event, Site, Date, Round, White, Black, Result), then, for a classic game
// only, Variant naming its rules (a standard game is plain PGN), Termination,
// SetUp and FEN when the game does not start from the initial position of its
// rules, and the caller's other tags (TimeControl among them); then the moves in SAN
// (record/notation.h), numbered, each followed by its clock as a
// "{[%clk 1:02:03]}" comment where one is known, in lines of at most 79
// characters, ending with the result.
//
// The reader takes files as other programs write them: several games one after
// the other, of which it plays the one asked for, and in each what
// record/pgn_games.h skips or keeps. A game is played by the standard rules
// unless its Variant tag is PGN_VARIANT. Every move of that game must be legal; a
// bad file is refused with a message naming its line and the move
// ("game.pgn:12: illegal move Nf3 for white (move 7)").
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "record/fen.h"
#include "record/notation.h"
#include "record/pgn_games.h"

// The Variant tag of every classic game written: other readers must not assume full chess.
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
    ChessPosition start = startPosition(RuleSet::Classic);  // its rules are the game's
    std::vector<BoardMove> moves;
    // The time left on the mover's clock after each move, in milliseconds, or
    // NO_CLOCK (record/pgn_games.h) where it is not known. Empty when no move
    // has one; else one for each move.
    std::vector<int64_t> clocks;
};

// The whole PGN text of the game. False with a message when a move is not
// legal for the side on turn, the result is not a result token, or a tag name
// is not one PGN allows (letters, digits, '_').
bool writePgn(const GameRecord& game, std::string& text, std::string& error);

// Reads game `number` (1 for the first) of the games in text; `source` names
// it in messages ("game.pgn"). Only that game's moves are played: a later game
// may be bad, an earlier one must be PGN.
bool readPgn(const std::string& text, const std::string& source, GameRecord& game, std::string& error,
             int number = 1);
// Reads game `number` from the file at path.
bool readPgnFile(const std::string& path, GameRecord& game, std::string& error, int number = 1);
// Plays the moves of a game read by PgnGames into game.
bool playPgnGame(const PgnGameText& text, const std::string& source, GameRecord& game, std::string& error);

// Whether text is one of the four results: "1-0" (white won), "0-1" (black
// won), "1/2-1/2" (drawn) or "*" (not ended).
bool isResultToken(const std::string& text);

// Whether a tag name is one PGN allows: a letter, then letters, digits and '_'.
bool isTagName(const std::string& name);

// The Date tag's value for a time: "2024.05.01", in local time.
std::string pgnDate(std::time_t when);

// The position after the first `ply` moves of a game whose moves are legal, as
// every game read or written is (fewer when one is not).
ChessPosition positionAfterMoves(const GameRecord& game, size_t ply);
// The SAN of each move, as the move list shows them.
std::vector<std::string> sanOfMoves(const GameRecord& game);
