#include "game/game_record.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/data_dirs.h"
#include "game/result_text.h"
#include "record/files.h"
#include "record/notation.h"

namespace {

constexpr const char* EVENT = "Casual game";

struct Recorder {
    GameRecord game;
    std::vector<std::string> san;
    bool startKnown = false;  // game.start holds the position the game began from
    std::string site = "?";
    std::string path;
    std::time_t began = 0;
    int games = 0;
    bool failureShown = false;  // a record that cannot be saved says so once
};

Recorder rec;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A name of its own in the folder: two games that start in the same second
// under the same names get "-2", "-3", ... before the extension.
std::string freePath(const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - std::strlen(".pgn"));
    std::string path = folder + "/" + name;
    for (int n = 2; exists(path); ++n) path = folder + "/" + stem + "-" + std::to_string(n) + ".pgn";
    return path;
}

void reportFailure(const std::string& error) {
    if (rec.failureShown) return;
    rec.failureShown = true;
    std::fprintf(stderr, "the game record is not saved: %s\n", error.c_str());
}

void save() {
    std::string error;
    if (rec.path.empty()) {
        const std::string folder = gamesFolder();
        if (!makeFolders(folder, error)) return reportFailure(error);
        rec.path = freePath(folder, recordFileName(rec.began, rec.game.white, rec.game.black));
        std::printf("recording the game in %s\n", rec.path.c_str());
    }
    std::string text;
    if (!writePgn(rec.game, text, error) || !writeFileAtomically(rec.path, text, error)) reportFailure(error);
}

void learnStart(const Board& board, Team toMove) {
    if (rec.startKnown) return;
    std::memcpy(rec.game.start.board, board, sizeof(Board));
    rec.game.start.toMove = toMove;
    rec.game.start.halfMoveClock = 0;
    rec.game.start.fullMoveNumber = 1;
    rec.startKnown = true;
}

}  // namespace

void setRecordSite(const std::string& site) { rec.site = site.empty() ? "?" : site; }

void beginRecord(const std::string& white, const std::string& black) {
    rec.game = GameRecord();
    rec.san.clear();
    rec.startKnown = false;
    rec.path.clear();
    rec.failureShown = false;
    rec.began = std::time(nullptr);
    rec.game.event = EVENT;
    rec.game.site = rec.site;
    rec.game.date = pgnDate(rec.began);
    rec.game.round = std::to_string(++rec.games);
    rec.game.white = white;
    rec.game.black = black;
}

void recordMove(const Board& before, const WireMove& move) {
    const ChessPiece& mover = before[move.from.row * 8 + move.from.col];
    const std::string san = toSan(before, move.from.row, move.from.col, move.to.row, move.to.col);
    if (san.empty()) {
        std::printf("move %s%s is not legal on the shown board, not recorded\n",
                    squareName(move.from.row, move.from.col).c_str(), squareName(move.to.row, move.to.col).c_str());
        return;
    }
    learnStart(before, Team(mover.team));
    rec.san.push_back(san);
    rec.game.moves.push_back({move.from.row, move.from.col, move.to.row, move.to.col});
    save();
}

void takeBackRecordedMove() {
    if (rec.game.moves.empty()) return;
    rec.game.moves.pop_back();
    rec.san.pop_back();
    rec.game.result = "*";
    rec.game.termination.clear();
    save();
}

void recordResult(GameOutcome outcome, GameEnding ending, const Board& now, Team toMove) {
    learnStart(now, toMove);
    rec.game.result = pgnResult(outcome);
    rec.game.termination = pgnTermination(ending);
    save();
}

const GameRecord& currentRecord() { return rec.game; }
const std::vector<std::string>& recordedMoves() { return rec.san; }
const std::string& recordPath() { return rec.path; }
