/*
 * Draws one frame: advances the animation, gathers the state, draws the scene, then the panels
 * over it, and swaps the buffers.
 */
#include <GL/glew.h>
#include <GL/freeglut.h>

#include "game/animation.h"
#include "window/callbacks.h"
#include "window/frame_gather.h"
#include "game/game_view.h"
#include "game/view_state.h"
#include "render/display.h"
#include "gl/glhelpers.h"
#include "widgets/game_panels.h"

void display() {
    // The move advances before the lights are gathered: a capture swings light 1.
    const MoveInFlight move = advanceMoveAnimation();
    FrameView frame = gatherFrame();
    frame.move = move;
    frame.companion = castlingRookInFlight();
    // Static, so the same cache serves every frame.
    static SceneCache sceneCache;
    drawFrame(frame, sceneCache);
    updateGamePanels();
    drawPanels(drawOptions, drawMoves);
    glutSwapBuffers();
    printErr("after swap buffers\n");
}
