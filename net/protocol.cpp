#include "net/protocol.h"

char gameOverReasonNames[NUM_GAME_OVER_REASONS][16] = {"CheckMate", "StaleMate", "Draw", "WithDraw"};
