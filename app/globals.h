#pragma once
// Application state shared by the shell (timer, input, event handlers) and the
// renderer. Everything else is passed explicitly.
#include <GL/glew.h>
#include <sys/time.h>

#include "chess/board.h"
#include "math/vec.h"
#include "mesh/defmesh.h"
#include "net/chessclient.h"
#include "net/chessserver.h"

extern ChessPiece board[BOARD_SQUARES];  // the board shown on screen

// Client 0 is this player; client 1 is the second player of a local game.
constexpr int NUM_CLIENTS = 2;
extern ChessClient clients[NUM_CLIENTS];
extern ChessServer chessServer;

extern int localGame;  // started without arguments: both sides play here
extern int ai;         // the computer player moves for client 0's side

// Settings (read from the "settings" file at start-up).
constexpr int USER_NAME_SIZE = 64;
constexpr int PATH_SIZE = 256;
extern char userName[USER_NAME_SIZE];
extern char modelDir[PATH_SIZE];
extern char fontFile[PATH_SIZE];
extern char fpDir[PATH_SIZE];

// Camera and selection.
extern int selPos[2];         // (row, column) of the selected square, (-1, -1) for none
extern Vec3<float> cpos;      // camera translation
extern Vec3<float> crot;      // camera angles about x, y, z in degrees
extern double rotating;       // seconds left of the camera half-turn
extern double rotyorig;       // crot.y when the half-turn started
extern int ww, wh;            // window size in pixels

// Drawing options.
extern int drawShadows;
extern int drawLabels;
extern int drawSpec;
extern int drawOptions;

// Chat line being typed.
constexpr int CHAT_BUFFER_SIZE = 1024;
extern int typing;
extern int chatlen;
extern char chatBuffer[CHAT_BUFFER_SIZE];

extern Vec3<float> lpos0, lpos1;  // light positions

// Mouse state.
extern int mod;      // GLUT modifier bits at the last button event
extern int bdown;    // button held: 0 none, 1 left, 2 middle, 3 right
extern int mpos[2];  // last mouse position in window pixels

// Per team and kind the shadow mesh of the piece (kind 0 stays unloaded); its
// two textures are the piece's albedo and specular maps.
extern DefMesh models[NUM_TEAMS][NUM_PIECE_KINDS];

// GL objects made at start-up.
extern GLuint lists[NUM_TEAMS][NUM_PIECE_KINDS];  // display list per team and kind
extern GLuint boardtex;
extern GLuint phongFP, phongVP;
extern int haveFP;  // the per-pixel lighting programs loaded

// A text shown on screen for a limited time. At most one exists, owned through
// vm; whoever replaces or expires it frees the text and then the record.
struct VisualMessage {
    double duration;  // seconds it stays visible
    timeval start;
    char* text;
    double x, y;      // head-up position, -1 to 1
};
extern VisualMessage* vm;
