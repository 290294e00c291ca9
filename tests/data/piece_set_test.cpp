// Checks the generated piece set and board image: every model is a closed,
// outward-wound surface the mesh loader accepts, every shadow model stands where
// the loader leaves its visible model, the images decode with the expected
// sizes, the board's squares line up with picking, and the output is
// byte-for-byte reproducible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "image/image.h"
#include "math/vec.h"
#include "render/board_frame.h"
#include "tests/support/scratch_dir.h"

namespace {

using V3 = Vec3<double>;

struct ObjFile {
    std::vector<V3> verts;
    int uvCount = 0;
    std::vector<std::array<int, 3>> faces;     // 0-based vertex indices
    std::vector<std::array<int, 3>> faceUvs;   // 0-based, only for v/t faces
    int plainFaces = 0, texturedFaces = 0;
};

ObjFile readObj(const std::string& path) {
    ObjFile obj;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("v ", 0) == 0) {
            V3 p;
            EXPECT_EQ(std::sscanf(line.c_str() + 2, "%lf %lf %lf", &p.x, &p.y, &p.z), 3) << line;
            obj.verts.push_back(p);
        } else if (line.rfind("vt ", 0) == 0) {
            ++obj.uvCount;
        } else if (line.rfind("f ", 0) == 0) {
            int v[3], t[3];
            if (std::sscanf(line.c_str() + 2, "%d/%d %d/%d %d/%d", &v[0], &t[0], &v[1], &t[1], &v[2], &t[2]) == 6) {
                ++obj.texturedFaces;
                obj.faceUvs.push_back({t[0] - 1, t[1] - 1, t[2] - 1});
            } else {
                EXPECT_EQ(std::sscanf(line.c_str() + 2, "%d %d %d", &v[0], &v[1], &v[2]), 3) << line;
                ++obj.plainFaces;
            }
            obj.faces.push_back({v[0] - 1, v[1] - 1, v[2] - 1});
        }
    }
    return obj;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Png {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
};

// Decodes through the game's own PNG reader.
Png readPng(const std::string& path) {
    Image<unsigned char> img;
    Png out;
    if (!img.readPNG(path.c_str())) return out;
    out.width = img.getWidth();
    out.height = img.getHeight();
    out.channels = img.nchannels;
    out.pixels.assign(img.getDataPtr(), img.getDataPtr() + size_t(out.width) * out.height * out.channels);
    return out;
}

// Runs the generator into a fresh directory below the test's temporary folder.
std::string generate(const std::string& name) {
    const std::string dir = scratchDir() + name;
    const std::string cmd = "rm -rf '" + dir + "' && '" CHESS_DATAGEN "' '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir + "/";
}

struct Piece {
    int team, kind;
    std::string prefix() const { return std::string(teamNames[team]) + chessPieceNames[kind]; }
};

std::vector<Piece> allPieces() {
    std::vector<Piece> out;
    for (int t = BLACK; t <= WHITE; ++t)
        for (int k = ROOK; k <= PAWN; ++k) out.push_back({t, k});
    return out;
}

// The checks read the data set the build put into the run directory; the
// last test shows that the generator reproduces it byte for byte.
class PieceSet : public ::testing::Test {
protected:
    const std::string dir_ = std::string(CHESS_RUN_DIR) + "/";
    std::string models() const { return dir_ + "models/"; }
};

// Closed and consistently wound: every directed edge occurs once and its
// reverse once; outward: positive enclosed volume. No triangle is flat, since a
// flat one gives its corners no normal.
void expectClosedOutward(const ObjFile& obj, const std::string& what) {
    std::map<std::pair<int, int>, int> directed;
    double volume = 0;
    int flat = 0;
    for (const auto& f : obj.faces) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(f[k], 0) << what;
            ASSERT_LT(f[k], int(obj.verts.size())) << what;
            ++directed[{f[k], f[(k + 1) % 3]}];
        }
        const V3 a = obj.verts[f[0]], b = obj.verts[f[1]], c = obj.verts[f[2]];
        volume += a.dot(b.cross(c)) / 6;
        const double longest = std::max({(b - a).length(), (c - b).length(), (a - c).length()});
        if ((b - a).cross(c - a).length() <= 1e-4 * longest * longest) ++flat;
    }
    EXPECT_EQ(flat, 0) << what << ": flat triangles";
    int bad = 0;
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++bad;
    }
    EXPECT_EQ(bad, 0) << what << ": edges not shared by exactly two opposite triangles";
    EXPECT_GT(volume, 0) << what;
}

TEST_F(PieceSet, EveryModelIsClosedOutwardAndWithinBudget) {
    for (const Piece& p : allPieces()) {
        const ObjFile visible = readObj(models() + p.prefix() + ".obj");
        const ObjFile shadow = readObj(models() + p.prefix() + "_shadow.obj");
        expectClosedOutward(visible, p.prefix() + ".obj");
        expectClosedOutward(shadow, p.prefix() + "_shadow.obj");
        // Visible models carry a texture index per corner, shadow models none.
        EXPECT_EQ(visible.plainFaces, 0) << p.prefix();
        EXPECT_GT(visible.uvCount, 0) << p.prefix();
        for (const auto& t : visible.faceUvs)
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(t[k] >= 0 && t[k] < visible.uvCount) << p.prefix();
        EXPECT_EQ(shadow.texturedFaces, 0) << p.prefix();
        EXPECT_LE(visible.faces.size(), 6000u) << p.prefix();
        EXPECT_LE(shadow.faces.size(), 500u) << p.prefix();
    }
}

// What the loader makes of a visible model: centred on its vertex mean, scaled,
// turned about y, halved, then standing on y = 0 round its vertex mean.
std::vector<V3> shapeLikeLoader(std::vector<V3> v, double scale, double turnY) {
    const double a = 3.141592653589793 * turnY / 180, c = std::cos(a), s = std::sin(a);
    V3 mean;
    double lowest = 1e11;
    for (V3& p : v) {
        p = p * scale;
        p = V3(p.x * c + p.z * s, p.y, p.z * c - p.x * s) * 0.5;
        mean += p;
        lowest = std::min(lowest, p.y);
    }
    mean = mean * (1.0 / v.size());
    for (V3& p : v) p -= V3(mean.x, lowest, mean.z);
    return v;
}

double radiusOf(const V3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

struct Transform {
    int numbers = 0;
    float s[3] = {}, t[3] = {}, r[3] = {};
};

std::map<std::string, Transform> readTransformations(const std::string& path) {
    std::map<std::string, Transform> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        Transform tr;
        tr.numbers = std::sscanf(line.c_str() + name.size(), "%f %f %f %f %f %f %f %f %f", &tr.s[0], &tr.s[1],
                                 &tr.s[2], &tr.t[0], &tr.t[1], &tr.t[2], &tr.r[1], &tr.r[0], &tr.r[2]);
        EXPECT_EQ(out.count(name), 0u) << "second line for " << name;
        out[name] = tr;
    }
    return out;
}

TEST_F(PieceSet, TransformationsHaveOneFullLinePerTeamAndKind) {
    const auto lines = readTransformations(models() + "transformations");
    EXPECT_EQ(lines.size(), 12u);
    for (const Piece& p : allPieces()) {
        ASSERT_EQ(lines.count(p.prefix()), 1u) << p.prefix();
        const Transform& tr = lines.at(p.prefix());
        EXPECT_EQ(tr.numbers, 9) << p.prefix();
        for (int i = 0; i < 3; ++i) EXPECT_GT(tr.s[i], 0) << p.prefix();
    }
}

// The loader centres a shadow model on the mean of all its vertex lines and
// draws it unshaped at the square centre; it has to cover the same place as the
// shaped visible model, foot on the board and inside its outline.
TEST_F(PieceSet, ShadowModelsStandWhereTheVisibleModelsStand) {
    const auto lines = readTransformations(models() + "transformations");
    for (const Piece& p : allPieces()) {
        const Transform& tr = lines.at(p.prefix());
        ASSERT_EQ(tr.s[0], tr.s[1]);
        const std::vector<V3> visible =
            shapeLikeLoader(readObj(models() + p.prefix() + ".obj").verts, tr.s[0], tr.r[1]);
        const ObjFile shadow = readObj(models() + p.prefix() + "_shadow.obj");
        V3 mean;
        for (const V3& v : shadow.verts) mean += v;
        mean = mean * (1.0 / shadow.verts.size());
        EXPECT_LT(mean.length(), 1e-4) << p.prefix() << ": the loader's centring would move it";

        std::set<int> used;
        for (const auto& f : shadow.faces) used.insert(f.begin(), f.end());
        double lowest = 1e9, highest = -1e9, widest = 0, visHigh = -1e9, visWide = 0;
        for (int i : used) {
            lowest = std::min(lowest, shadow.verts[i].y);
            highest = std::max(highest, shadow.verts[i].y);
            widest = std::max(widest, radiusOf(shadow.verts[i]));
        }
        for (const V3& v : visible) {
            visHigh = std::max(visHigh, v.y);
            visWide = std::max(visWide, radiusOf(v));
        }
        EXPECT_NEAR(lowest, 0.0, 1e-3) << p.prefix();
        EXPECT_LE(highest, visHigh) << p.prefix();
        EXPECT_GT(highest, 0.8 * visHigh) << p.prefix();
        EXPECT_LE(widest, visWide) << p.prefix();
        EXPECT_LT(visWide, 0.125) << p.prefix() << ": wider than its square";
    }
}

// The loader stands a model on the mean of its vertices; the foot must be
// centred there so that the piece stands in the middle of its square.
TEST_F(PieceSet, FeetAreCentredOnTheVertexMean) {
    for (const Piece& p : allPieces()) {
        const std::vector<V3> v = shapeLikeLoader(readObj(models() + p.prefix() + ".obj").verts, 1, 0);
        V3 foot;
        int n = 0;
        for (const V3& q : v)
            if (q.y < 1e-4) {
                foot += q;
                ++n;
            }
        ASSERT_GT(n, 0);
        foot = foot * (1.0 / n);
        EXPECT_LT(radiusOf(foot), 0.002) << p.prefix();
    }
}

TEST_F(PieceSet, ImagesDecodeWithTheirSizes) {
    struct Case { std::string file; int size, channels; };
    std::vector<Case> cases{{dir_ + "board.png", 1024, 3}};
    for (const Piece& p : allPieces()) {
        cases.push_back({models() + p.prefix() + "_albedo.png", 256, 3});
        cases.push_back({models() + p.prefix() + "_specular.png", 256, 1});
    }
    for (const Case& c : cases) {
        const Png png = readPng(c.file);
        EXPECT_EQ(png.width, c.size) << c.file;
        EXPECT_EQ(png.height, c.size) << c.file;
        EXPECT_EQ(png.channels, c.channels) << c.file;
    }
}

double meanValue(const Png& png) {
    double sum = 0;
    for (unsigned char b : png.pixels) sum += b;
    return sum / png.pixels.size();
}

TEST_F(PieceSet, LightSideHasBrighterMapsThanDarkSide) {
    for (int k = ROOK; k <= PAWN; ++k) {
        for (const char* map : {"_albedo.png", "_specular.png"}) {
            const std::string kind = chessPieceNames[k];
            const double white = meanValue(readPng(models() + "white" + kind + map));
            const double black = meanValue(readPng(models() + "black" + kind + map));
            EXPECT_GT(white, black + 60) << kind << map;
        }
    }
}

// The board texture is laid over x, z in [-K, K] with s = 1 at x = -K (mirrored)
// and t = 0 at z = -K. Picking draws square (r, c) light when r + c is even.
TEST_F(PieceSet, BoardSquaresMatchPicking) {
    const double K = BOARD_IMAGE_RATIO;
    const Png board = readPng(dir_ + "board.png");
    ASSERT_EQ(board.width, 1024);
    auto brightness = [&](double x, double z) {
        const int px = int((0.5 - x / (2 * K)) * board.width), py = int((0.5 + z / (2 * K)) * board.height);
        const unsigned char* c = &board.pixels[(size_t(py) * board.width + px) * 3];
        return (c[0] + c[1] + c[2]) / 3.0;
    };
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Sample well inside the square, near two of its corners.
            for (double f : {0.1, 0.9}) {
                const double x = 0.25 * (c + f) - 1, z = 0.25 * (r + 1 - f) - 1;
                if ((r + c) % 2 == 0)
                    EXPECT_GT(brightness(x, z), 150) << "square " << r << "," << c;
                else
                    EXPECT_LT(brightness(x, z), 120) << "square " << r << "," << c;
            }
        }
    }
    // Just outside the playing area the frame begins.
    for (const auto& xz : {std::pair{-1.01, 0.1}, {1.01, -0.1}, {0.1, -1.01}, {-0.1, 1.01}})
        EXPECT_LT(brightness(xz.first, xz.second), 120) << xz.first << "," << xz.second;
}

std::vector<std::string> allFiles() {
    std::vector<std::string> files{"board.png", "models/transformations"};
    for (const Piece& p : allPieces())
        for (const char* suffix : {".obj", "_shadow.obj", "_albedo.png", "_specular.png"})
            files.push_back("models/" + p.prefix() + suffix);
    return files;
}

TEST_F(PieceSet, GeneratorReproducesTheRunDirectoryByteForByte) {
    const std::string fresh = generate("piece_set_fresh");
    size_t total = 0;
    for (const std::string& f : allFiles()) {
        const std::string shipped = readBytes(dir_ + f);
        ASSERT_FALSE(shipped.empty()) << f;
        EXPECT_EQ(shipped, readBytes(fresh + f)) << f;
        total += shipped.size();
    }
    EXPECT_LT(total, 6u << 20) << "the data set should stay a few megabytes";
}

}  // namespace
