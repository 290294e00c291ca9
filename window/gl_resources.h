#pragma once
// GL objects and meshes made once at start-up and released at exit.
#include <GL/glew.h>

#include "chess/board.h"
#include "mesh/defmesh.h"
#include "mesh/mesh_buffers.h"
#include "mesh/shadow_caster.h"
#include "render/frame.h"

// Per team and kind the shadow mesh of the piece (kind 0 stays unloaded); its
// two textures are the piece's albedo and specular maps.
extern DefMesh models[NUM_TEAMS][NUM_PIECE_KINDS];
// The shadow meshes prepared for the shadow volumes once they are loaded.
extern ShadowCaster shadowCasters[NUM_TEAMS][NUM_PIECE_KINDS];

extern GLuint lists[NUM_TEAMS][NUM_PIECE_KINDS];  // display list per team and kind
extern MeshBuffers pieceBuffers[NUM_TEAMS][NUM_PIECE_KINDS];  // the models the lists draw
// The coarse models, for pieces seen small (render/pieces.cpp), and their lists.
extern MeshBuffers coarseBuffers[NUM_TEAMS][NUM_PIECE_KINDS];
extern GLuint coarseLists[NUM_TEAMS][NUM_PIECE_KINDS];
extern GLuint boardtex;
extern GLuint boardList, markerList;  // the board's quads and the light marker's sphere
extern GLuint phongFP, phongVP;
extern int haveFP;  // the per-pixel lighting programs loaded

// The above as the renderer takes them.
SceneResources sceneResources();
