/*
 * Puts the end of a game into words, for a headline and for the game's record. The ending picks a
 * line from one table, and the outcome settles which side is named and whether the two fit
 * together. Where they don't fit, or the table lacks the ending, the headline is told from the
 * outcome alone.
 */
#include "game/result_text.h"

#include <cstdio>

namespace {

// Nobody also marks an ending as a draw, which resultHeadline checks against the outcome.
enum class Named { Winner, Loser, Nobody };

// One line per ending: its headline, which side the headline names, and the
// record's Termination.
struct EndingWords {
    GameEnding ending;
    const char* headline;  // %s: the named side
    Named named;
    const char* termination;
};

constexpr EndingWords endingWords[] = {
    {ENDING_CHECKMATE, "%s wins by checkmate", Named::Winner, "normal"},
    {ENDING_STALEMATE, "Draw by stalemate", Named::Nobody, "normal"},
    {ENDING_RESIGNATION, "%s resigned", Named::Loser, "normal"},
    {ENDING_AGREEMENT, "Draw by agreement", Named::Nobody, "normal"},
    {ENDING_REPETITION, "Draw by threefold repetition", Named::Nobody, "normal"},
    {ENDING_FIFTY_MOVES, "Draw by the fifty-move rule", Named::Nobody, "normal"},
    {ENDING_INSUFFICIENT_MATERIAL, "Draw by insufficient material", Named::Nobody, "normal"},
    {ENDING_ABANDONED, "%s left the game", Named::Loser, "abandoned"},
    {ENDING_TIME, "%s wins on time", Named::Winner, "time forfeit"},
    {ENDING_TIME_INSUFFICIENT_MATERIAL, "Draw by timeout vs insufficient material", Named::Nobody,
     "time forfeit"},
};

const EndingWords* wordsFor(GameEnding ending) {
    for (const EndingWords& w : endingWords)
        if (w.ending == ending) return &w;
    return nullptr;
}

// Gives BLACK for a draw too, so callers deal with draws before asking.
int winnerOf(GameOutcome outcome) { return outcome == OUTCOME_WHITE_WON ? WHITE : BLACK; }

}  // namespace

const char* sideName(int team) { return team == BLACK ? "Black" : "White"; }

std::string resultHeadline(GameOutcome outcome, GameEnding ending) {
    const bool drawn = outcome == OUTCOME_DRAWN;
    const EndingWords* w = wordsFor(ending);
    // A server that pairs an outcome with an ending that cannot give it still
    // gets its outcome told.
    if (!w || drawn != (w->named == Named::Nobody)) {
        if (drawn) return "Draw";
        return std::string(sideName(winnerOf(outcome))) + " wins";
    }
    // A draw's headline holds no %s, so it is returned as it stands.
    if (drawn) return w->headline;
    // With OUTCOME_WHITE_WON and ENDING_RESIGNATION the loser is named: opponentOf(WHITE) gives
    // "Black resigned".
    const int named = w->named == Named::Winner ? winnerOf(outcome) : opponentOf(winnerOf(outcome));
    // The longest headline that gets here, "White wins by checkmate", takes 23 characters and the
    // terminator.
    char text[64];
    std::snprintf(text, sizeof text, w->headline, sideName(named));
    return text;
}

const char* pgnResult(GameOutcome outcome) {
    switch (outcome) {
        case OUTCOME_WHITE_WON: return "1-0";
        case OUTCOME_BLACK_WON: return "0-1";
        default: return "1/2-1/2";
    }
}

const char* pgnTermination(GameEnding ending) {
    const EndingWords* w = wordsFor(ending);
    return w ? w->termination : "normal";
}

// Compares with pgnResult's own tokens, so the two directions cannot drift apart; outcome is left
// untouched when none matches.
bool outcomeOfPgnResult(const std::string& result, GameOutcome& outcome) {
    for (GameOutcome o : {OUTCOME_BLACK_WON, OUTCOME_WHITE_WON, OUTCOME_DRAWN}) {
        if (result == pgnResult(o)) {
            outcome = o;
            return true;
        }
    }
    return false;
}

std::string personalResult(GameOutcome outcome, int team) {
    if (outcome == OUTCOME_DRAWN) return "";
    return winnerOf(outcome) == team ? "You won" : "You lost";
}
