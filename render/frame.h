#pragma once
// Everything one frame draws, gathered by the shell before drawing. The
// drawing functions read this value and change nothing outside GL.
#include <GL/glew.h>

#include "chess/board.h"
#include "math/vec.h"
#include "mesh/defmesh.h"
#include "mesh/shadow_caster.h"

// The GL objects and meshes made once at start-up.
struct SceneResources {
    const GLuint (*lists)[NUM_PIECE_KINDS] = nullptr;  // display list per team and kind
    // The same with a coarse model, for pieces seen small; null: the lists above.
    const GLuint (*coarseLists)[NUM_PIECE_KINDS] = nullptr;
    // Per team and kind the closed shadow mesh; its texture 1 is the piece's specular map.
    DefMesh (*shadowMeshes)[NUM_PIECE_KINDS] = nullptr;
    // The same meshes as the shadow volumes read them.
    const ShadowCaster (*shadowCasters)[NUM_PIECE_KINDS] = nullptr;
    GLuint boardTexture = 0;
    int textureVersion = 0;  // one more each time the textures were painted anew (a theme)
    // Display lists of the static geometry (render/board.h, render/display.h);
    // 0 draws the same directly.
    GLuint boardList = 0;
    GLuint markerList = 0;
    GLuint phongFP = 0, phongVP = 0;
};

struct CameraView {
    Vec3<float> pos;  // translation
    Vec3<float> rot;  // angles about x, y and z in degrees
    int width = 1, height = 1;  // window size in pixels
};

// A move being animated: the piece on `to` is drawn at `pos` on its way there,
// and what it takes stays on its own square (`to`, or beside it for an en
// passant capture) until the move ends.
struct MoveInFlight {
    int active = 0;
    int toRow = 0, toCol = 0;
    Vec3<float> pos;
    ChessPiece captured{EMPTY, BLACK, 0};
    int capturedRow = 0, capturedCol = 0;
};

// Squares of the selected piece's legal destinations.
struct Destinations {
    int count = 0;
    int rows[BOARD_SQUARES] = {};
    int cols[BOARD_SQUARES] = {};
    Team mover = WHITE;  // a destination holding a piece of another side is a capture
};

// Squares marked on the board: the last move's two squares, tinted so that
// the eye finds what changed, and the square of a king in check.
struct SquareMarks {
    int lastMove = 0;  // 1: the from and to squares below are tinted
    int fromRow = 0, fromCol = 0, toRow = 0, toCol = 0;
    int checkRow = -1, checkCol = -1;  // -1: no king in check
};

// The texts of the head-up display. The two pointers name text the shell
// keeps for the frame; null ones are not drawn.
// The head-up frame keeps a unit at HUD_PIXELS_PER_UNIT pixels whatever the
// window's size, so that text keeps its pixel size and shape: a 640 x 480
// window spans -1 to 1 on both axes, a larger one more, a smaller one less.
constexpr float HUD_PIXELS_PER_UNIT = 240;
constexpr float HUD_REFERENCE_WIDTH = 640, HUD_REFERENCE_HEIGHT = 480;

struct HeadUpTexts {
    float extentX = 1, extentY = 1;  // the frame spans -extent to extent on each axis
    char status[256] = "";
    char clock[32] = "";
    bool clockUrgent = false;  // a running game clock is low, or has just reached the warning
    char ping[32] = "";
    const char* chatLine = nullptr;  // the line being typed, shown after linePrompt
    const char* linePrompt = ">>";   // the chat line's; the move line has its own
    const char* message = nullptr;   // the timed message
    float messageX = 0, messageY = 0;
};

struct FrameView {
    const ChessPiece* board = nullptr;  // 64 squares
    SceneResources resources;
    CameraView camera;
    Vec3<float> light0, light1;
    int selRow = -1, selCol = -1;  // the selected square, -1 for none
    Destinations destinations;
    MoveInFlight move;
    MoveInFlight companion;  // the rook of a castling, moving alongside the king
    MoveInFlight dragged;    // a piece the player drags: the one on `to`, drawn under the pointer
    SquareMarks marks;
    int drawShadows = 0;
    int drawLabels = 0;
    int drawCoordinates = 0;  // the files and ranks along the board's edges
    int perPixel = 0;  // light the pieces with the GPU programs
    HeadUpTexts texts;
};
