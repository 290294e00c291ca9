#pragma once
// GLUT callbacks of the shell.

// Gathers the frame and has the renderer draw it, then the widgets.
void display();

void redisplay_func(int value);
void keys(unsigned char key, int x, int y);
// Arrow, Home and End keys step through a replay; Page Up and Page Down
// scroll the move list.
void specialKeys(int key, int x, int y);
void mouse(int button, int state, int x, int y);
// The mouse callback with the modifier keys given rather than asked of GLUT,
// which answers only inside its own input callbacks.
void mouseButton(int button, int state, int x, int y, int modifiers);
void motion(int x, int y);
// The piece being dragged, for the frame; inactive when none is.
struct MoveInFlight;
MoveInFlight draggedPiece();
// Leaves at once; a network game's server is told (CH_QUIT) first.
void quitGame();
// The window is being closed: a network game's server is told.
void windowClosing();
void resize(int w, int h);
