/*
 * Defines the state shared by the shell and the renderer, with the values it holds until start-up,
 * input or the network changes it.
 */
#include "app/globals.h"

ChessPiece board[BOARD_SQUARES];

ChessServer chessServer;
ChessClient clients[NUM_CLIENTS];

int localGame = 0;
int ai = 0;

char userName[USER_NAME_SIZE] = "Player 1";
char modelDir[PATH_SIZE] = "/usr/scratch/tarrowby/chessmodelsforgame/";
char fontFile[PATH_SIZE] = "../../zelk/src/fonts/ap.ttf";
char fpDir[PATH_SIZE] = "../vorn/";

// Row and column count from 0, so -1 can't be a real square.
int selPos[2] = {-1, -1};
Vec3<float> cpos(0, 0, -2.5f);
Vec3<float> crot(40, 0, 0);
double rotating = 0;
double rotyorig = 0;
int ww = 640, wh = 480;

int drawShadows = 1;
int drawLabels = 0;
int drawSpec = 0;
int drawOptions = 0;

int typing = 0;
int chatlen = 0;
char chatBuffer[CHAT_BUFFER_SIZE] = "";

Vec3<float> lpos1(0, 1, 0);
Vec3<float> lpos0(0, 1, 0);

int mod = 0;
int bdown = 0;
int mpos[2] = {0, 0};

// Shadow meshes are simplified models; their edge length is fixed.
constexpr double MODEL_EDGE_LENGTH = 0.05;
// Every element is written out because each mesh needs the edge length passed to its constructor.
// A row has seven entries, the unloaded kind 0 included, so a change to NUM_PIECE_KINDS or
// NUM_TEAMS must be matched here.
DefMesh models[NUM_TEAMS][NUM_PIECE_KINDS] = {
    {DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH),
     DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH)},
    {DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH),
     DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH), DefMesh(MODEL_EDGE_LENGTH)},
};

// GL hands out names from 1 up, so zero marks an object not made yet.
GLuint lists[NUM_TEAMS][NUM_PIECE_KINDS] = {};
GLuint boardtex = 0;
GLuint phongFP = 0, phongVP = 0;
int haveFP = 0;

VisualMessage* vm = nullptr;
