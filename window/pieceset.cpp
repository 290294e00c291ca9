#include "window/pieceset.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

#include "window/gl_resources.h"
#include "game/settings.h"
#include "image/image.h"
#include "mesh/mesh_buffers.h"
#include "mesh/simplify.h"
#include "render/board.h"
#include "render/board_frame.h"
#include "theme/theme.h"

namespace {

constexpr float MODEL_HALVING = 0.5f;
// The coarse model keeps this share of the model's triangles.
constexpr double COARSE_SHARE = 0.3;

struct Turn {
    double c, s;
    explicit Turn(float degrees) : c(std::cos(PI * degrees / 180)), s(std::sin(PI * degrees / 180)) {}
};

// Each turn is stored back as floats before the next one.
void turnVertices(DefMesh& mesh, const Vec3<float>& degrees) {
    const Turn ry(degrees.y), rx(degrees.x), rz(degrees.z);
    for (int i = 0; i < mesh.nvert; ++i) {
        Vec3<float>& v = mesh.verts[i];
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

// What the files of one piece give before any GL object is made: the shaped
// model as indexed triangles and its two maps. The shadow mesh goes straight
// into `models`.
struct PieceFiles {
    IndexedTriangles model;
    IndexedTriangles coarseModel;
    Image<unsigned char> albedo, specular;
};

struct PieceSetFiles {
    Image<unsigned char> board;
    PieceFiles pieces[NUM_TEAMS][NUM_PIECE_KINDS];
};

// The files of a piece set being read on a thread of its own, from
// startReadingPieceSet until loadPieceSet takes them.
PieceSetFiles* pendingFiles = nullptr;
std::thread* reader = nullptr;

void readPiece(int team, int kind, const PiecePlacement& placement, PieceFiles& out) {
    DefMesh& mesh = models[team][kind];
    const char* teamName = teamNames[team];
    const char* kindName = chessPieceNames[kind];
    std::printf("doing %s %s\n", teamName, kindName);
    char path[3 * PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s%s.obj", modelDir, teamName, kindName);
    std::printf("loading %s\n", path);
    mesh.loadobj(path, 1);
    std::snprintf(path, sizeof path, "%s%s%s_albedo.png", modelDir, teamName, kindName);
    out.albedo.readPNG(path);
    paintPiece(out.albedo, *boardTheme, team);
    std::snprintf(path, sizeof path, "%s%s%s_specular.png", modelDir, teamName, kindName);
    out.specular.readPNG(path);
    shapeModel(mesh, placement);
    out.model = indexTriangles(mesh);
    out.coarseModel = simplifyTriangles(out.model, size_t(double(out.model.indices.size() / 3) * COARSE_SHARE));

    std::snprintf(path, sizeof path, "%s%s%s_shadow.obj", modelDir, teamName, kindName);
    mesh.loadobj(path, 1);
    shadowCasters[team][kind] = makeShadowCaster(mesh);
    std::printf("ntri %d %f\n", mesh.ntri, mesh.edgeLength);
}

// Everything of the piece set that needs no GL: parsing, shaping, normals,
// the shadow meshes and decoding the images.
void readPieceSet(PieceSetFiles& files) {
    files.board.readPNG(boardImage);
    paintBoard(files.board, *boardTheme, BOARD_IMAGE_RATIO);
    Placements placements;
    loadTransformations(placements);
    for (int team = 0; team < NUM_TEAMS; ++team)
        for (int kind = ROOK; kind <= PAWN; ++kind)
            readPiece(team, kind, placements[team][kind], files.pieces[team][kind]);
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

void uploadPiece(int team, int kind, PieceFiles& files) {
    DefMesh& mesh = models[team][kind];
    // The maps replace the placeholder getTexture would first upload, so the
    // names are made here and the placeholder never is.
    if (mesh.tex[0] == 0 && mesh.tex[1] == 0) glGenTextures(2, mesh.tex);
    glBindTexture(GL_TEXTURE_2D, mesh.getTexture(0));
    files.albedo.initTexture(GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, mesh.getTexture(1));
    files.specular.initTexture(GL_MODULATE);

    releaseBuffers(pieceBuffers[team][kind]);
    pieceBuffers[team][kind] = uploadTriangles(files.model);
    compileModelList(lists[team][kind], mesh.getTexture(0), pieceBuffers[team][kind]);
    releaseBuffers(coarseBuffers[team][kind]);
    coarseBuffers[team][kind] = uploadTriangles(files.coarseModel);
    compileModelList(coarseLists[team][kind], mesh.getTexture(0), coarseBuffers[team][kind]);
}

// The board texture and its display list, then every piece's maps, buffers
// and list.
void uploadPieceSet(PieceSetFiles& files) {
    glGenTextures(1, &boardtex);
    glBindTexture(GL_TEXTURE_2D, boardtex);
    files.board.initTexture(GL_MODULATE);
    if (boardList) glDeleteLists(boardList, 1);
    boardList = compileBoardList(boardtex);
    for (int team = 0; team < NUM_TEAMS; ++team)
        for (int kind = ROOK; kind <= PAWN; ++kind) uploadPiece(team, kind, files.pieces[team][kind]);
}

}  // namespace

void loadTransformations(Placements& placements) { loadTransformations(modelDir, placements); }

void shapeModel(DefMesh& mesh, const PiecePlacement& placement) {
    mesh.scale(placement.scale);
    mesh.translate(placement.translation);
    turnVertices(mesh, placement.rotation);
    mesh.scale(Vec3<float>(MODEL_HALVING, MODEL_HALVING, MODEL_HALVING));
    mesh.initNormalsWeighted();
    standOnBoard(mesh);
}

void startReadingPieceSet() {
    if (reader) return;
    pendingFiles = new PieceSetFiles;
    reader = new std::thread(readPieceSet, std::ref(*pendingFiles));
}

void loadPieceSet() {
    if (reader) {
        reader->join();
        delete reader;
        reader = nullptr;
    } else {
        pendingFiles = new PieceSetFiles;
        readPieceSet(*pendingFiles);
    }
    uploadPieceSet(*pendingFiles);
    delete pendingFiles;
    pendingFiles = nullptr;
}

void repaintPieceSet() {
    Image<unsigned char> image;
    if (image.readPNG(boardImage)) {
        paintBoard(image, *boardTheme, BOARD_IMAGE_RATIO);
        glBindTexture(GL_TEXTURE_2D, boardtex);
        image.initTexture(GL_MODULATE);
    }
    for (int team = 0; team < NUM_TEAMS; ++team) {
        for (int kind = ROOK; kind <= PAWN; ++kind) {
            char path[3 * PATH_SIZE];
            std::snprintf(path, sizeof path, "%s%s%s_albedo.png", modelDir, teamNames[team], chessPieceNames[kind]);
            Image<unsigned char> albedo;
            if (!albedo.readPNG(path)) continue;
            paintPiece(albedo, *boardTheme, team);
            // The display lists bind these names: new pixels under the same name need no new list.
            glBindTexture(GL_TEXTURE_2D, models[team][kind].getTexture(0));
            albedo.initTexture(GL_MODULATE);
        }
    }
    ++themeChanges;
}
