#pragma once
// What the player changes about the view: camera, selection, lights, drawing
// options, window size and the chat line being typed.
#include "math/vec.h"

extern int selPos[2];         // (row, column) of the selected square, (-1, -1) for none
extern Vec3<float> cpos;      // camera translation
extern Vec3<float> crot;      // camera angles about x, y, z in degrees
extern double rotating;       // seconds left of the camera half-turn
extern double rotyorig;       // crot.y when the half-turn started
extern int ww, wh;            // window size in pixels
// The head-up frame's half width and half height (render/frame.h): 1 at
// 640 x 480; in a larger window in proportion to its pixels, so that text
// keeps its pixel size and shape; in a smaller one the frame shrinks evenly,
// at least 1 on each axis.
float hudExtentX();
float hudExtentY();

// Drawing options.
extern int drawShadows;
extern int drawLabels;
extern int drawCoordinates;  // the files and ranks along the board's edges
extern int drawSpec;
extern int drawOptions;
extern int drawMoves;  // the move list is shown

// Chat line being typed; always terminated at chatlen.
constexpr int CHAT_BUFFER_SIZE = 1024;
extern int typing;
extern int chatlen;
extern char chatBuffer[CHAT_BUFFER_SIZE];

extern Vec3<float> lpos0, lpos1;  // light positions; light 1 casts the shadows
