#pragma once
// GLUT callbacks of the shell. The display callback belongs to the renderer.

void redisplay_func(int value);
void keys(unsigned char key, int x, int y);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void resize(int w, int h);
