/*
 * Draws the mesh one corner at a time in immediate mode and creates its two textures on demand.
 * draw asks getTexture for the name to bind, so the first textured draw also creates the
 * placeholders; both need a current GL context.
 */
#include <GL/gl.h>

#include "image/image.h"
#include "mesh/defmesh.h"
#include "gl/glhelpers.h"

namespace {

constexpr int PLACEHOLDER_SIZE = 512;

// A checkerboard of single pixels: 255 where x + y is odd.
Image<unsigned char> placeholder() {
    Image<unsigned char> img(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, 1);
    for (int y = 0; y < PLACEHOLDER_SIZE; ++y)
        for (int x = 0; x < PLACEHOLDER_SIZE; ++x)
            img.data[y * PLACEHOLDER_SIZE + x] = (x + y) % 2 ? 255 : 0;
    return img;
}

}  // namespace

unsigned DefMesh::getTexture(int index) {
    if (index < 0 || index > 1) return 0;
    // The two names are generated together, so both are zero only before the first creation.
    if (tex[0] == 0 && tex[1] == 0) {
        glGenTextures(2, tex);
        Image<unsigned char> img = placeholder();
        glEnable(GL_TEXTURE_2D);
        for (unsigned name : tex) {
            glBindTexture(GL_TEXTURE_2D, name);
            img.initTexture(GL_MODULATE);
        }
    }
    return tex[index];
}

void DefMesh::draw(int textured, int colored) {
    if (textured) {
        glColor3f(1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        // getTexture may bind textures itself while creating them; as an argument it finishes
        // before this bind, which therefore decides what is drawn.
        glBindTexture(GL_TEXTURE_2D, getTexture(texIndex));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    printErr("before setup");
    for (int i = 0; i < ntri; ++i) {
        const Tri& t = tris[i];
        if (!t.edge) continue;
        if (!t.edge->opp) printDebug("no opp %d\n", i);
        if (!textured) glColor3f(1, 1, 1);
        glBegin(GL_TRIANGLES);
        const HalfEdge* h = t.edge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            // glVertex captures the current normal, texture coordinate and colour, so it has to
            // come last for each corner.
            glNormal3fv(normals[h->vertex].data());
            glTexCoord2fv(t.tc[k].data());
            if (colored) glColor3fv(t.colors[k].data());
            glVertex3fv(verts[h->vertex].data());
        }
        glEnd();
    }
}
