// Reading the accepted subset of Wavefront OBJ: "v x y z", "vt u v" and
// triangle faces whose corners are "a" or "a/ta" (indices from 1; corners
// after the third are ignored). A face takes texture coordinates only when
// every corner names one: "f 2/1 4/2 3" is the triangle 2 4 3 without. The
// whole file is read and checked before the mesh is touched, so a file that
// refers to a missing vertex or texture coordinate is refused and the mesh
// keeps what it had.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mesh/defmesh.h"

namespace {

constexpr int LINE_BUFFER = 1023;

struct ObjVertex {
    float xyz[3];
    int count;  // numbers present; the others keep the mesh's old entry
};

struct ObjFace {
    int v[3];  // 0-based vertex indices as read (may be out of range)
};

struct ObjFile {
    std::vector<ObjVertex> verts;
    std::vector<ObjFace> faces;
    std::vector<Vec2<float>> texcoords;
    std::vector<Vec3<int>> texIndices;  // 0-based, one triple per face that has them
};

bool startsWith(const char* line, const char* prefix) {
    for (; *prefix; ++prefix, ++line)
        if (*line != *prefix) return false;
    return true;
}

// Reads one integer like scanf's %d (leading white space skipped); false when
// there is none. Values beyond int are clamped (one above INT_MIN, so that
// subtracting 1 stays defined); no index check passes them.
bool readInt(const char*& p, int* out) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    *out = v > INT_MAX ? INT_MAX : (v <= INT_MIN ? INT_MIN + 1 : int(v));
    p = end;
    return true;
}

// The vertex indices of the first three corners, each "v" or "v/t", into v
// and their texture indices into t. Reading stops at a missing number or at a
// slash without a number after it, so the vertices of the later corners stay 0
// ("1//1" and "1/1/1" faces are refused for them). Returns how many corners
// carried a texture index.
int readCorners(const char* p, int v[3], int t[3]) {
    int textured = 0;
    for (int k = 0; k < 3; ++k) {
        if (!readInt(p, &v[k])) return textured;
        if (*p != '/') continue;
        ++p;
        if (!readInt(p, &t[k])) return textured;
        ++textured;
    }
    return textured;
}

void readFace(const char* text, ObjFile* obj) {
    ObjFace face{{0, 0, 0}};
    int t[3] = {0, 0, 0};
    int v[3] = {0, 0, 0};
    if (readCorners(text, v, t) == 3) obj->texIndices.push_back({t[0] - 1, t[1] - 1, t[2] - 1});
    // Indices count from 1; a missing one becomes -1 and is refused later.
    for (int k = 0; k < 3; ++k) face.v[k] = v[k] - 1;
    obj->faces.push_back(face);
}

void readLine(const char* line, ObjFile* obj) {
    if (startsWith(line, "v ")) {
        ObjVertex v{{0, 0, 0}, 0};
        v.count = std::sscanf(line + 2, "%f %f %f", &v.xyz[0], &v.xyz[1], &v.xyz[2]);
        if (v.count < 0) v.count = 0;
        obj->verts.push_back(v);
    } else if (startsWith(line, "vt ")) {
        float u = 0, w = 0;
        std::sscanf(line + 3, "%f %f", &u, &w);
        obj->texcoords.push_back({u, w});
    } else if (startsWith(line, "f ")) {
        readFace(line + 2, obj);
    }
}

bool inRange(int i, std::size_t n) { return i >= 0 && std::size_t(i) < n; }

// Per-face texture indices are used when there is one triple for every face.
bool usesFaceTexIndices(const ObjFile& obj) {
    return !obj.texcoords.empty() && obj.texIndices.size() == obj.faces.size();
}

// Prints why the file cannot be used; true when every index is in range.
bool checkIndices(const char* path, const ObjFile& obj) {
    for (std::size_t f = 0; f < obj.faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            if (!inRange(obj.faces[f].v[k], obj.verts.size())) {
                std::printf("%s: face %zu refers to vertex %ld, but there are %zu; file not loaded\n",
                            path, f + 1, long(obj.faces[f].v[k]) + 1, obj.verts.size());
                return false;
            }
        }
    }
    if (!usesFaceTexIndices(obj)) return true;
    for (std::size_t f = 0; f < obj.texIndices.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            if (!inRange(obj.texIndices[f][k], obj.texcoords.size())) {
                std::printf(
                    "%s: face %zu refers to texture coordinate %ld, but there are %zu; file not "
                    "loaded\n",
                    path, f + 1, long(obj.texIndices[f][k]) + 1, obj.texcoords.size());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int DefMesh::loadobj(const char* path, int center) {
    printDebug("loading object %s\n", path);
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        printDebug("error opening %s\n", path);
        return false;
    }
    ObjFile obj;
    // Lines longer than the buffer arrive in pieces, each classified alone.
    char line[LINE_BUFFER];
    while (std::fgets(line, LINE_BUFFER, file)) readLine(line, &obj);
    std::fclose(file);
    if (obj.verts.size() > std::size_t(INT_MAX) || obj.faces.size() > std::size_t(INT_MAX) ||
        !checkIndices(path, obj))
        return false;

    releaseTriangles();
    ntri = 0;
    nvert = 0;
    for (const ObjVertex& v : obj.verts) {
        ensureVert(nvert + 1);
        for (int c = 0; c < v.count; ++c) verts[nvert][c] = v.xyz[c];
        ++nvert;
    }
    for (const ObjFace& f : obj.faces) {
        ensureTri(ntri + 1);
        HalfEdge* h[3] = {allocHalfEdge(), allocHalfEdge(), allocHalfEdge()};
        for (int k = 0; k < 3; ++k) {
            h[k]->vertex = f.v[k];
            h[k]->face = ntri;
            h[k]->next = h[(k + 1) % 3];
        }
        tris[ntri].edge = h[0];
        ++ntri;
    }

    if (usesFaceTexIndices(obj)) {
        std::printf("have texture coords\n");
        for (int i = 0; i < ntri; ++i)
            for (int k = 0; k < 3; ++k) tris[i].tc[k] = obj.texcoords[obj.texIndices[i][k]];
    } else if (obj.texcoords.size() == std::size_t(nvert) && ntri > 0) {
        for (int i = 0; i < ntri; ++i) {
            HalfEdge* h = tris[i].edge;
            for (int k = 0; k < 3; ++k, h = h->next) tris[i].tc[k] = obj.texcoords[h->vertex];
        }
    }

    if (center && nvert > 0) {
        Vec3<float> sum;
        for (int i = 0; i < nvert; ++i) sum += verts[i];
        const Vec3<float> mean = sum * (1.0f / nvert);
        for (int i = 0; i < nvert; ++i) verts[i] -= mean;
    }

    printDebug("done loading\n");
    fixAdj();
    initNormals();
    printDebug("returning from load obj\n");
    return true;
}
