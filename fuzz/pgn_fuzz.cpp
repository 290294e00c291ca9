// Any byte string as a PGN file, as a FEN and as a move: the readers refuse
// what they cannot read with a message and never crash. Every game of the file
// is played, not only the first, so that the game splitter's boundaries are
// reached too. The PGN reader holds the other two, and the input also goes to
// them directly, so that their limits are reached without the structure of a
// PGN around them. What a reader accepts is
// written again and must read back the same: the writers and readers agree on
// every game and position either side takes, in both rule sets.
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/position.h"
#include "record/pgn.h"

namespace {

// Far more than a small input holds; bounds the work of one run.
constexpr int MAX_GAMES = 64;

void checkGame(const GameRecord& game) {
    std::string error;
    std::string written;
    if (!writePgn(game, written, error)) std::abort();
    GameRecord back;
    if (!readPgn(written, "written.pgn", back, error)) std::abort();
    if (back.moves != game.moves || !samePosition(back.start, game.start) || back.result != game.result)
        std::abort();
}

void checkPgn(const std::string& text) {
    PgnGames games(text, "fuzz.pgn");
    PgnGameText gameText;
    std::string error;
    for (int n = 0; n < MAX_GAMES && games.next(gameText, error); ++n) {
        GameRecord game;
        if (playPgnGame(gameText, "fuzz.pgn", game, error))
            checkGame(game);
        else if (error.empty())
            std::abort();
    }
}

void checkFen(const std::string& text, RuleSet rules) {
    ChessPosition p, back;
    std::string error;
    if (!parseFen(text, rules, p, error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (!parseFen(fenOf(p), rules, back, error) || !samePosition(p, back)) std::abort();
}

void checkSan(const std::string& text, RuleSet rules) {
    const ChessPosition start = startPosition(rules);
    BoardMove m, back;
    std::string error;
    if (!fromSan(start, text, m, error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (!fromSan(start, toSan(start, m), back, error) || back != m) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkPgn(text);
    for (const RuleSet rules : {RuleSet::Classic, RuleSet::Standard}) {
        checkFen(text, rules);
        checkSan(text, rules);
    }
    return 0;
}
