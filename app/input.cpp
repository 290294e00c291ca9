/*
 * Stores mouse and window state in the shared globals for other code to read.
 */
#include <GL/freeglut.h>

#include <cstdio>

#include "app/callbacks.h"
#include "app/globals.h"

void keys(unsigned char key, int, int) {
    std::printf("key %d\n", key);
    glutPostRedisplay();
}

void mouse(int button, int state, int x, int y) {
    mod = glutGetModifiers();
    // GLUT numbers the left button 0, so adding 1 keeps 0 free for no button held.
    bdown = state == GLUT_DOWN ? button + 1 : 0;
    mpos[0] = x;
    mpos[1] = y;
    glutPostRedisplay();
}

void motion(int x, int y) {
    mpos[0] = x;
    mpos[1] = y;
    glutPostRedisplay();
}

void resize(int w, int h) {
    ww = w;
    wh = h;
    glViewport(0, 0, w, h);
}
