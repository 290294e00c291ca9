// Writes the game's piece set and board image into a run directory:
//   <run>/board.png
//   <run>/models/transformations
//   <run>/models/<team><kind>.obj, _albedo.png, _specular.png, _shadow.obj
// Everything is computed from fixed seeds, so every run writes the same bytes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "chess/board.h"
#include "data/generator/materials.h"
#include "data/generator/mesh_builder.h"
#include "data/generator/pieces.h"
#include "render/board_frame.h"

namespace {

const int kBoardSize = 1024;
const int kMapSize = 256;
// The models are built in square units; the loader halves them after scaling.
const double kModelScale = 0.5;

struct Placement {
    double scale;
    double turnY;  // degrees about the vertical axis
};

// Knights look toward the other side, turned two thirds of the way to a side
// view so that the default camera sees the horse's head in profile.
Placement placementOf(Team team, PieceKind kind) {
    if (kind != KNIGHT) return {kModelScale, 0.0};
    return {kModelScale, team == WHITE ? 240.0 : 60.0};
}

double asWritten(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", x);
    return std::strtod(text, nullptr);
}

// The loader draws the shadow model as it is, relative to the square centre,
// after moving the mean of all its vertex lines to the origin. So the shadow
// model is written already in the visible model's final place (scaled, turned
// and standing on y = 0 like the loader leaves the visible model), plus one
// vertex that no face uses, placed so that the mean of all vertices is the
// origin and the centring moves nothing.
std::vector<V3> placeShadow(GenMesh& shadow, const GenMesh& visible, const Placement& place) {
    V3 mean;
    double lowest = 1e11;
    for (const V3& p : visible.verts) {
        mean += p;
        lowest = std::min(lowest, p.y);
    }
    mean = mean * (1.0 / visible.verts.size());
    const double a = PI * place.turnY / 180, c = std::cos(a), s = std::sin(a);
    const double k = place.scale * 0.5;
    V3 sum;
    for (V3& p : shadow.verts) {
        const V3 q = (p - V3(mean.x, lowest, mean.z)) * k;
        p = {asWritten(q.x * c + q.z * s), asWritten(q.y), asWritten(q.z * c - q.x * s)};
        sum += p;
    }
    return {-sum};
}

bool writeTransformations(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    for (int t = BLACK; t <= WHITE; ++t) {
        for (int k = ROOK; k <= PAWN; ++k) {
            const Placement p = placementOf(Team(t), PieceKind(k));
            std::fprintf(f, "%s%s %g %g %g 0 0 0 %g 0 0\n", teamNames[t], chessPieceNames[k], p.scale, p.scale,
                         p.scale, p.turnY);
        }
    }
    return std::fclose(f) == 0;
}

bool writePieces(const std::string& modelDir) {
    bool ok = true;
    for (int k = ROOK; k <= PAWN; ++k) {
        const PieceModel model = buildPiece(PieceKind(k));
        for (int t = BLACK; t <= WHITE; ++t) {
            const std::string prefix = modelDir + teamNames[t] + chessPieceNames[k];
            const unsigned seed = 1000u * t + k;
            MaterialMaps maps = t == WHITE ? marbleMaps(seed, kMapSize) : woodMaps(seed, kMapSize);
            if (model.engraving) engrave(maps, model.engraving);
            GenMesh shadow = model.shadow;
            const std::vector<V3> balance = placeShadow(shadow, model.visible, placementOf(Team(t), PieceKind(k)));
            ok = writeObj(prefix + ".obj", model.visible, true) && ok;
            ok = writeObj(prefix + "_shadow.obj", shadow, false, balance) && ok;
            ok = writePng(prefix + "_albedo.png", maps.albedo) && ok;
            ok = writePng(prefix + "_specular.png", maps.specular) && ok;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <run directory>\n", argv[0]);
        return 2;
    }
    const std::string run = std::string(argv[1]) + "/";
    const std::string modelDir = run + "models/";
    mkdir(run.c_str(), 0755);
    mkdir(modelDir.c_str(), 0755);
    bool ok = writePng(run + "board.png", boardPicture(kBoardSize, BOARD_IMAGE_RATIO));
    ok = writeTransformations(modelDir + "transformations") && ok;
    ok = writePieces(modelDir) && ok;
    if (!ok) {
        std::fprintf(stderr, "could not write the piece set into %s\n", run.c_str());
        return 1;
    }
    return 0;
}
