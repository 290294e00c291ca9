#include "game/game_record.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "chess/castling.h"
#include "chess/position.h"
#include "clock/time_control.h"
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
    // The game clocks as the last clock frame left them, by Team: the clock
    // of a move is known only once the frame after it has come.
    bool clocksKnown = false;
    int64_t clockMillis[2] = {0, 0};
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

// The castling rights a standard game from this board can still have: each
// king and rook that stands on its first square (the record cannot know
// whether it moved before the record began).
uint8_t castlingRightsOf(const Board& board) {
    uint8_t rights = 0;
    for (const Castling& c : castlings) {
        const ChessPiece& king = board[c.kingFrom];
        const ChessPiece& rook = board[c.rookFrom];
        if (king.kind == KING && king.team == c.team && rook.kind == ROOK && rook.team == c.team) rights |= c.right;
    }
    return rights;
}

bool standardBoard(const Board& board, Team toMove) {
    ChessPosition probe = startPosition(RuleSet::Standard);
    std::memcpy(probe.board, board, sizeof(Board));
    probe.toMove = toMove;
    probe.castling = 0;
    return standardPositionError(probe).empty();
}

void learnStart(const Board& board, Team toMove, RuleSet rules) {
    if (rec.startKnown) return;
    std::memcpy(rec.game.start.board, board, sizeof(Board));
    rec.game.start.rules = rules;
    rec.game.start.castling = rules == RuleSet::Standard ? castlingRightsOf(board) : 0;
    rec.game.start.enPassant = -1;
    rec.game.start.toMove = toMove;
    rec.game.start.halfMoveClock = 0;
    rec.game.start.fullMoveNumber = 1;
    rec.startKnown = true;
}

// The last move's promotion was recorded as a queen, the piece a move
// without its choice gets; the board after it tells the piece chosen.
void settlePromotion(const Board& after) {
    if (rec.game.moves.empty()) return;
    Move& last = rec.game.moves.back();
    const ChessPiece& promoted = after[last.toRow * 8 + last.toCol];
    if (last.promotion == EMPTY || promoted.kind == last.promotion) return;
    if (promoted.kind != QUEEN && promoted.kind != ROOK && promoted.kind != BISHOP && promoted.kind != KNIGHT) return;
    last.promotion = promoted.kind;
    const std::vector<std::string> san = sanOfMoves(rec.game);
    if (san.size() == rec.game.moves.size()) rec.san.back() = san.back();
}

// The last move's clock: its mover's time as the last clock frame gave it.
void settleLastClock() {
    if (!rec.clocksKnown || rec.game.moves.empty() || rec.game.clocks.size() != rec.game.moves.size()) return;
    const Team mover = positionAfterMoves(rec.game, rec.game.moves.size() - 1).toMove;
    rec.game.clocks.back() = rec.clockMillis[mover];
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
    rec.clocksKnown = false;
}

void recordMove(const Board& before, const WireMove& move, RuleSet rules) {
    const ChessPiece& mover = before[move.from.row * 8 + move.from.col];
    if (!rec.startKnown && rules == RuleSet::Standard && !standardBoard(before, Team(mover.team)))
        rules = RuleSet::Classic;  // a board no standard game can have is recorded by the game's own rules
    learnStart(before, Team(mover.team), rules);
    settlePromotion(before);
    settleLastClock();
    const ChessPosition now = positionAfterMoves(rec.game, rec.game.moves.size());
    const Move played = withDefaultPromotion(now, Move{move.from.row, move.from.col, move.to.row, move.to.col});
    const std::string san = isLegal(now, played) ? toSan(now, played) : "";
    if (san.empty()) {
        std::printf("move %s%s is not legal on the shown board, not recorded\n",
                    squareName(move.from.row, move.from.col).c_str(), squareName(move.to.row, move.to.col).c_str());
        return;
    }
    rec.san.push_back(san);
    rec.game.moves.push_back(played);
    if (rec.clocksKnown) {
        rec.game.clocks.resize(rec.game.moves.size() - 1, NO_CLOCK);
        rec.game.clocks.push_back(NO_CLOCK);  // known once the next clock frame came
    }
    save();
}

ChessPosition livePosition(const Board& shown, Team toMove, RuleSet rules) {
    if (rec.startKnown && rec.game.start.rules == rules) {
        const ChessPosition recorded = positionAfterMoves(rec.game, rec.game.moves.size());
        ChessPosition onScreen = recorded;
        std::memcpy(onScreen.board, shown, sizeof(Board));
        onScreen.toMove = toMove;
        if (samePlacement(recorded, onScreen)) return recorded;
    }
    ChessPosition fromBoard = startPosition(rules);
    std::memcpy(fromBoard.board, shown, sizeof(Board));
    fromBoard.toMove = toMove;
    fromBoard.castling = rules == RuleSet::Standard ? castlingRightsOf(shown) : 0;
    fromBoard.enPassant = -1;
    return fromBoard;
}

void recordClocks(const uint32_t millis[2]) {
    rec.clocksKnown = true;
    rec.clockMillis[WHITE] = millis[WHITE];
    rec.clockMillis[BLACK] = millis[BLACK];
}

void setRecordTimeControl(const TimeControl& control) {
    auto& tags = rec.game.otherTags;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it->first == "TimeControl") {
            tags.erase(it);
            break;
        }
    if (!control.timed()) return;
    tags.emplace_back("TimeControl", pgnTimeControl(control));
}

void takeBackRecordedMove() {
    if (rec.game.moves.empty()) return;
    rec.game.moves.pop_back();
    rec.san.pop_back();
    if (rec.game.clocks.size() > rec.game.moves.size()) rec.game.clocks.resize(rec.game.moves.size());
    rec.game.result = "*";
    rec.game.termination.clear();
    save();
}

void recordResult(GameOutcome outcome, GameEnding ending, const Board& now, Team toMove, RuleSet rules) {
    learnStart(now, toMove, rules);
    settlePromotion(now);
    settleLastClock();
    rec.game.result = pgnResult(outcome);
    rec.game.termination = pgnTermination(ending);
    save();
}

const GameRecord& currentRecord() { return rec.game; }
const std::vector<std::string>& recordedMoves() { return rec.san; }
const std::string& recordPath() { return rec.path; }
