/*
 * Turns the client's events into short texts on the screen; chat goes to showChatText, the rest to
 * postMessage.
 */
#include "app/handlers.h"

#include <cstdio>

#include "app/animation.h"
#include "app/session.h"
#include "app/visual_message.h"
#include "widgets/game_panels.h"

void onConnected(ChessClient* client) {
    postMessage("Game on !!!!");
    if (client->team == BLACK) animSwapTurns();
}

void onCapture(ChessClient*, ChessPiece captured, ChessPiece capturer) {
    char text[256];
    // The wording is from client 0's point of view, so the capturing side decides which sentence
    // is used.
    if (capturer.team == clients[0].team)
        std::snprintf(text, sizeof text, "you got %s's %s", clients[0].opponentName, pieceName(captured.kind));
    else
        std::snprintf(text, sizeof text, "%s got your %s", clients[0].opponentName, pieceName(captured.kind));
    postMessage(text);
}

void onText(ChessClient*, char* text) { showChatText(text); }

void onGameOver(ChessClient*, CH_GAME_OVER_REASON reason) {
    char text[64];
    // The reason is range-checked as a number before it indexes the name table, and a value
    // outside it reads "unknown".
    const int r = int(reason);
    std::snprintf(text, sizeof text, "Game Over (%s)",
                  r >= 0 && r < NUM_GAME_OVER_REASONS ? gameOverReasonNames[r] : "unknown");
    postMessage(text);
}
