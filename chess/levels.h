#pragma once
// Levels of the computer player. "classic" is the fixed six-ply material search
// of chess/ai.h with its printed lines, and the default. Levels 1 to 8 use the
// engine of chess/engine.h: the weak ones search a few plies and may play any
// move close to the best, the strong ones search as deep as their clock allows.
#include <string>

struct LevelSettings {
    const char* name;       // as the player writes it: "classic", "1" .. "8"
    bool classic;           // the fixed search of chess/ai.h; the fields below are unused
    int maxDepth;           // plies of the deepest iteration
    int moveTimeMs;         // clock per move; 0: none
    long long nodes;        // nodes per move; 0: none
    int randomMargin;       // centipawns below the best that a played move may score
    int randomTemperature;  // centipawns below the best that make a move e times less likely
    int drawContempt;       // centipawns a draw is worth less than an even game to this level
    int capturePlies;       // plies of captures searched past maxDepth; -1: until none is left
    bool materialOnly;      // values positions by material alone (chess/evaluation.h)
    int resignDeficit;      // centipawns of material behind, with no better in sight, at which it resigns; 0: never
};

// The search stops at whichever of maxDepth, moveTimeMs and nodes comes first.
// Each level should beat the one below it by at least 100 Elo (bench/match):
// the weak levels by depth and a narrowing choice among near-best moves, and,
// like beginners, they play on rather than steer for a draw (their contempt
// outweighs any material); the strong ones by five to seven times the clock of
// the level below, since four times gained less than 100 Elo in short matches.
// Level 1 counts material and nothing else, as a beginner does: it does not
// guard its king or place its pieces, and is mated more often by the classic
// search, which with material alone seldom mates a bare king (it lost 73% of
// 400 games to classic, against 67% with level 2's knowledge). Level 1 also
// resigns once it is a queen and a rook behind with nothing better in sight,
// as people do (it then loses 88.5% to classic): a beginner who beats it
// need not also know how to mate a bare king.
inline constexpr LevelSettings levels[] = {
    {"classic", true, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"1", false, 1, 0, 0, 200, 100, 5000, -1, true, 1400},
    {"2", false, 1, 0, 0, 150, 60, 5000, -1, false, 0},
    {"3", false, 2, 0, 0, 100, 40, 5000, -1, false, 0},
    {"4", false, 3, 0, 0, 0, 0, 0, -1, false, 0},
    {"5", false, 64, 5, 0, 0, 0, 0, -1, false, 0},
    {"6", false, 64, 30, 0, 0, 0, 0, -1, false, 0},
    {"7", false, 64, 150, 0, 0, 0, 0, -1, false, 0},
    {"8", false, 64, 1000, 0, 0, 0, 0, -1, false, 0},
};

inline constexpr const LevelSettings& DEFAULT_LEVEL = levels[0];

// Nodes the engine searches per millisecond on one core of the development
// machine (bench/match prints the rate of each level); byNodes turns a clock
// into this many nodes.
constexpr long long NODES_PER_MS = 2000;

// Each numbered level's rating on Stockfish's UCI_Elo scale, as
// bench/calibrate.sh measured it (the README gives the games and margins).
// The scale starts at RATING_SCALE_FLOOR, Stockfish's lowest UCI_Elo: a level
// rated under it was fitted below the floor and is shown as "below 1350".
// The one table the level chooser, --help, --level 1600 and chess-engine's
// UCI_Elo all read.
struct LevelRating {
    const char* level;
    int rating;
};
inline constexpr LevelRating levelRatings[] = {
    {"1", 400}, {"2", 700}, {"3", 1150}, {"4", 1700}, {"5", 1750}, {"6", 1800}, {"7", 1900}, {"8", 1950},
};
constexpr int RATING_SCALE_FLOOR = 1350;
// Whole numbers in this range are read as a rating, not a level's name.
constexpr int LOWEST_RATING = 100, HIGHEST_RATING = 3999;

// The level's rating; 0 for classic, which has none.
int levelRating(const LevelSettings& level);
// The numbered level whose rating is nearest (the weaker one on a tie).
const LevelSettings& levelNearestRating(int rating);
// "Level 5, about 1700", "Level 1, below 1350", or "classic".
std::string levelLabel(const LevelSettings& level);

// The level named text, or the level nearest a rating ("1600"). False, with a
// message naming the valid levels, for anything else.
bool parseLevel(const std::string& text, LevelSettings& level, std::string& error);

// "classic, 1, 2, 3, 4, 5, 6, 7, 8"
std::string levelNames();

// The same level with its clock replaced by the nodes it searches in that time,
// so that its moves repeat from run to run (tests, matches).
LevelSettings byNodes(const LevelSettings& level);
