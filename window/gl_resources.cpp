/*
 * Defines the global meshes, buffers and GL handles, and bundles those the renderer needs into one
 * struct.
 */
#include "window/gl_resources.h"

#include "window/pieceset.h"

// Shadow meshes are simplified models; their edge length is fixed.
constexpr double MODEL_EDGE_LENGTH = 0.05;
// Each entry is written out to pass its edge length to the constructor. The two rows of seven must
// follow NUM_TEAMS and NUM_PIECE_KINDS if either changes.
DefMesh models[NUM_TEAMS][NUM_PIECE_KINDS] = {
    {DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH),
     DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH)},
    {DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH),
     DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH)},
};

ShadowCaster shadowCasters[NUM_TEAMS][NUM_PIECE_KINDS];
GLuint lists[NUM_TEAMS][NUM_PIECE_KINDS] = {};
MeshBuffers pieceBuffers[NUM_TEAMS][NUM_PIECE_KINDS];
MeshBuffers coarseBuffers[NUM_TEAMS][NUM_PIECE_KINDS];
GLuint coarseLists[NUM_TEAMS][NUM_PIECE_KINDS] = {};
GLuint boardtex = 0;
int themeChanges = 0;
GLuint boardList = 0, markerList = 0;
GLuint phongFP = 0, phongVP = 0;
int haveFP = 0;

// The single handles and `themeChanges` are copied as they stand at the call, so a struct kept
// from earlier misses later changes.
SceneResources sceneResources() {
    SceneResources r;
    r.lists = lists;
    r.coarseLists = coarseLists;
    r.shadowMeshes = models;
    r.shadowCasters = shadowCasters;
    r.boardTexture = boardtex;
    r.textureVersion = themeChanges;
    r.boardList = boardList;
    r.markerList = markerList;
    r.phongFP = phongFP;
    r.phongVP = phongVP;
    return r;
}
