// Any byte string as a PGN file, as a FEN and as a move: the readers refuse
// what they cannot read with a message and never crash. Every game of the file
// is played, not only the first, so that the game splitter's boundaries are
// reached too. The PGN reader holds the other two, and the input also goes to them directly, so that their limits are
// reached without the structure of a PGN around them. What a reader accepts is
// written again and must read back the same: the writers and readers agree on
// every game and position either side takes.
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/rules.h"
#include "record/pgn.h"

namespace {

bool sameMoves(const std::vector<BoardMove>& a, const std::vector<BoardMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].fromRow != b[i].fromRow || a[i].fromCol != b[i].fromCol || a[i].toRow != b[i].toRow ||
            a[i].toCol != b[i].toCol)
            return false;
    return true;
}

// Far more than a small input holds; bounds the work of one run.
constexpr int MAX_GAMES = 64;

void checkGame(const GameRecord& game) {
    std::string error;
    std::string written;
    if (!writePgn(game, written, error)) std::abort();
    GameRecord back;
    if (!readPgn(written, "written.pgn", back, error)) std::abort();
    if (!sameMoves(back.moves, game.moves) || !samePosition(back.start, game.start) || back.result != game.result)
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

void checkFen(const std::string& text) {
    GamePosition p, back;
    std::string error;
    if (!fromFen(text, p, error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (!fromFen(toFen(p), back, error) || !samePosition(p, back)) std::abort();
}

void checkSan(const std::string& text) {
    Board board;
    initBoard(board);
    BoardMove m, back;
    std::string error;
    if (!fromSan(board, WHITE, text, m, error)) {
        if (error.empty()) std::abort();
        return;
    }
    const std::string san = toSan(board, m.fromRow, m.fromCol, m.toRow, m.toCol);
    if (!fromSan(board, WHITE, san, back, error) || !sameMoves({m}, {back})) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkPgn(text);
    checkFen(text);
    checkSan(text);
    return 0;
}
