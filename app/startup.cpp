/*
 * Turns the chosen play mode into hosting, joining or watching a game, and undoes that setup on
 * the way out. Releasing the GPU objects needs the GL context still current.
 */
#include "app/startup.h"

#include <GL/glew.h>

#include <cstdio>

#include "game/computer_player.h"
#include "game/connect.h"
#include "window/gl_resources.h"
#include "game/session.h"
#include "game/handlers.h"
#include "game/hosting.h"

void setupPlayMode(const PlayModeChoice& choice) {
    switch (choice.mode) {
        case PlayMode::Local:
            startLocalGame(choice.port);
            break;
        case PlayMode::Serve:
            hostGame(choice.port);
            break;
        case PlayMode::Connect:
            makePlayerClient();
            // Without choice.connect the client exists but joins no game.
            if (choice.connect) joinGame(choice.host.c_str(), choice.port);
            break;
        case PlayMode::Watch:
            watching = 1;
            makePlayerClient();
            if (choice.connect) watchGame(clients[0], choice.host.c_str(), choice.port);
            break;
        case PlayMode::None:
            break;
    }
}

void stopHostedServer() { leaveGame(); }

void exit_handler() {
    stopComputerPlayer();
    std::printf("deleting\n");
    // GLEW leaves these entry points null when the driver lacks the extension, hence the guard.
    if (haveFP) {
        glDeleteProgramsARB(1, &phongFP);
        glDeleteProgramsARB(1, &phongVP);
        phongFP = phongVP = 0;
    }
    for (int t = 0; t < NUM_TEAMS; ++t) {
        // Counts on the piece kinds being consecutive from ROOK to PAWN.
        for (int k = ROOK; k <= PAWN; ++k) {
            if (lists[t][k]) glDeleteLists(lists[t][k], 1);
            // Zeroing each handle after deletion lets a second call skip it.
            lists[t][k] = 0;
            releaseBuffers(pieceBuffers[t][k]);
            if (coarseLists[t][k]) glDeleteLists(coarseLists[t][k], 1);
            coarseLists[t][k] = 0;
            releaseBuffers(coarseBuffers[t][k]);
        }
    }
    if (boardtex) glDeleteTextures(1, &boardtex);
    boardtex = 0;
    // Holds addresses, so that the loop clears the globals and not copies of them.
    for (GLuint* list : {&boardList, &markerList}) {
        if (*list) glDeleteLists(*list, 1);
        *list = 0;
    }
}
