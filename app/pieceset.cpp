/*
 * Loads the board texture and the pieces into GL objects, which needs a current context. Each
 * piece passes through its one mesh in `models` twice: first as the full model, which is shaped,
 * uploaded and compiled into a display list, then as the shadow model, which overwrites it. The
 * steps in loadPiece therefore depend on their order.
 */
#include "app/pieceset.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>

#include "app/gl_resources.h"
#include "app/settings.h"
#include "image/image.h"
#include "mesh/mesh_buffers.h"
#include "render/board.h"

namespace {

constexpr float MODEL_HALVING = 0.5f;

// Holds the cosine and sine of one angle, so that the vertex loop does no trigonometry.
struct Turn {
    double c, s;
    explicit Turn(float degrees) : c(std::cos(PI * degrees / 180)), s(std::sin(PI * degrees / 180)) {}
};

// Each turn is stored back as floats before the next one.
void turnVertices(DefMesh& mesh, const Vec3<float>& degrees) {
    // The turns are applied about y, then x, then z, and another order would give another pose. A
    // turn of 90 degrees about y takes (1, 0, 0) to (0, 0, -1), apart from rounding.
    const Turn ry(degrees.y), rx(degrees.x), rz(degrees.z);
    for (int i = 0; i < mesh.nvert; ++i) {
        Vec3<float>& v = mesh.verts[i];
        // Both new values are computed before either is stored, since each needs the old pair.
        float x = float(v.x * ry.c + v.z * ry.s), z = float(v.z * ry.c - v.x * ry.s);
        v.x = x;
        v.z = z;
        float y = float(v.y * rx.c - v.z * rx.s);
        z = float(v.y * rx.s + v.z * rx.c);
        v.y = y;
        v.z = z;
        x = float(v.x * rz.c - v.y * rz.s);
        y = float(v.x * rz.s + v.y * rz.c);
        v.x = x;
        v.y = y;
    }
}

// Shifts the mesh so that its lowest vertex has y = 0 and the mean of its x and z is 0. Heights
// from -0.2 to 0.8 become 0 to 1, and two vertices at x 1 and 3 move to -1 and 1. An empty mesh
// returns early, as the mean would divide by zero.
void standOnBoard(DefMesh& mesh) {
    if (mesh.nvert <= 0) return;
    float lowest = 1e11f;
    float sumX = 0, sumZ = 0;
    for (int i = 0; i < mesh.nvert; ++i) {
        lowest = std::fmin(lowest, mesh.verts[i].y);
        sumX += mesh.verts[i].x;
        sumZ += mesh.verts[i].z;
    }
    const Vec3<float> shift(sumX / float(mesh.nvert), lowest, sumZ / float(mesh.nvert));
    for (int i = 0; i < mesh.nvert; ++i) mesh.verts[i] -= shift;
}

// Binds a new texture name and uploads the image file into it, then compiles
// the board's display list with it.
void uploadBoardTexture() {
    glGenTextures(1, &boardtex);
    glBindTexture(GL_TEXTURE_2D, boardtex);
    Image<unsigned char> image;
    image.readPNG("board.png");
    image.initTexture(GL_MODULATE);
    // The old list is deleted before its name is overwritten; zero means that there is none yet.
    if (boardList) glDeleteLists(boardList, 1);
    boardList = compileBoardList(boardtex);
}

// The model's display list: white, the albedo map on texture unit 0 in
// modulate mode (left in place for what follows), then the triangles.
void compileModelList(GLuint& list, GLuint albedo, const MeshBuffers& triangles) {
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, albedo);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    drawBuffers(triangles);
    glPopMatrix();
    glEndList();
}

void loadPiece(int team, int kind, const PiecePlacement& placement) {
    DefMesh& mesh = models[team][kind];
    const char* teamName = teamNames[team];
    const char* kindName = chessPieceNames[kind];
    std::printf("doing %s %s\n", teamName, kindName);
    char path[3 * PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s%s.obj", modelDir, teamName, kindName);
    std::printf("loading %s\n", path);
    mesh.loadobj(path, 1);

    Image<unsigned char> albedo, specular;
    std::snprintf(path, sizeof path, "%s%s%s_albedo.png", modelDir, teamName, kindName);
    albedo.readPNG(path);
    std::snprintf(path, sizeof path, "%s%s%s_specular.png", modelDir, teamName, kindName);
    specular.readPNG(path);
    // The upload goes into the texture bound at that moment, so each bind must stand directly
    // before its own image: texture 0 for albedo, 1 for specular.
    glBindTexture(GL_TEXTURE_2D, mesh.getTexture(0));
    albedo.initTexture(GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, mesh.getTexture(1));
    specular.initTexture(GL_MODULATE);

    // Shaping comes before indexTriangles, so that the buffers receive the placed vertices and
    // their new normals.
    shapeModel(mesh, placement);

    releaseBuffers(pieceBuffers[team][kind]);
    pieceBuffers[team][kind] = uploadTriangles(indexTriangles(mesh));
    compileModelList(lists[team][kind], mesh.getTexture(0), pieceBuffers[team][kind]);

    // The shadow model replaces the mesh contents, so it may load only after the full model has
    // been uploaded. It does not go through shapeModel.
    std::snprintf(path, sizeof path, "%s%s%s_shadow.obj", modelDir, teamName, kindName);
    mesh.loadobj(path, 1);
    shadowCasters[team][kind] = makeShadowCaster(mesh);
    std::printf("ntri %d %f\n", mesh.ntri, mesh.edgeLength);
}

}  // namespace

// Calls the overload that takes a folder, so modelDir must hold its final value by then.
void loadTransformations(Placements& placements) { loadTransformations(modelDir, placements); }

void shapeModel(DefMesh& mesh, const PiecePlacement& placement) {
    mesh.scale(placement.scale);
    mesh.translate(placement.translation);
    turnVertices(mesh, placement.rotation);
    mesh.scale(Vec3<float>(MODEL_HALVING, MODEL_HALVING, MODEL_HALVING));
    // Normals are computed after the scaling and turning, which change them; the shift that
    // follows does not. standOnBoard is last because the turn decides which vertex is lowest.
    mesh.initNormalsWeighted();
    standOnBoard(mesh);
}

void loadPieceSet() {
    uploadBoardTexture();
    Placements placements;
    loadTransformations(placements);
    // The loop starts at ROOK, so kind 0 gets no model, list or shadow caster.
    for (int team = 0; team < NUM_TEAMS; ++team)
        for (int kind = ROOK; kind <= PAWN; ++kind) loadPiece(team, kind, placements[team][kind]);
}
