/*
 * Word tables for the end-of-game codes, each in the order of its enum because the code is the
 * index: ending 2 reads "resignation".
 */
#include "net/protocol.h"

char gameOverReasonNames[NUM_GAME_OVER_REASONS][16] = {"CheckMate", "StaleMate", "Draw", "WithDraw"};

const char* const gameOutcomeNames[NUM_OUTCOMES] = {"black won", "white won", "drawn"};
const char* const gameEndingNames[NUM_ENDINGS] = {
    "checkmate",            "stalemate",       "resignation",           "agreement",
    "threefold repetition", "fifty-move rule", "insufficient material", "abandoned",
    "time", "time against insufficient material",
};
