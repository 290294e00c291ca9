/*
 * Spares redrawing a scene that stands still by keeping its picture in a texture. The scene's
 * state is flattened into a byte key; showKept compares it with the previous one and either draws
 * the texture or returns false, upon which the caller draws the scene and calls keepIfStill before
 * anything is laid over it. The first frame with a new key only stores the key, the second is
 * drawn and copied, the third shows the copy, so a scene that changes every frame never pays for
 * copying.
 */
#include "render/scene_cache.h"

#include "gl/glhelpers.h"

namespace {

// Takes the raw bytes of value, so T must have no padding; for Vec3 and ChessPiece the plain
// overloads below win over this template. A pointer adds its address, not what it points to.
template <typename T>
void append(std::vector<unsigned char>& key, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof value);
}

void append(std::vector<unsigned char>& key, const Vec3<float>& v) {
    append(key, v.x);
    append(key, v.y);
    append(key, v.z);
}

void append(std::vector<unsigned char>& key, const ChessPiece& piece) {
    append(key, piece.kind);
    append(key, piece.team);
    append(key, piece.index);
}

// A piece in flight: where it goes and where it is; with `capture`, what it
// takes and from where (en passant takes from another square).
void appendMove(std::vector<unsigned char>& key, const MoveInFlight& m, bool capture) {
    append(key, m.active);
    // An idle move adds its flag alone, so stale squares or positions left in it do not change the
    // key.
    if (!m.active) return;
    append(key, m.toRow);
    append(key, m.toCol);
    append(key, m.pos);
    if (!capture) return;
    append(key, m.captured);
    append(key, m.capturedRow);
    append(key, m.capturedCol);
}

}  // namespace

// Whatever changing state drawScene reads has to be in here, or the old picture would stay on
// screen; the head-up texts are left out because they are drawn over the picture.
std::vector<unsigned char> sceneKey(const FrameView& frame) {
    std::vector<unsigned char> key;
    key.reserve(1024);
    // Field by field, so that padding never takes part.
    for (int i = 0; frame.board && i < BOARD_SQUARES; ++i) append(key, frame.board[i]);
    const SceneResources& r = frame.resources;
    append(key, r.lists);
    append(key, r.coarseLists);
    append(key, r.shadowMeshes);
    append(key, r.shadowCasters);
    append(key, r.boardTexture);
    append(key, r.boardList);
    append(key, r.markerList);
    // Tells apart textures painted anew under the same GL name, which the names above would not
    // show.
    append(key, r.textureVersion);
    append(key, r.phongFP);
    append(key, r.phongVP);
    append(key, frame.camera.pos);
    append(key, frame.camera.rot);
    append(key, frame.camera.width);
    append(key, frame.camera.height);
    append(key, frame.light0);
    append(key, frame.light1);
    append(key, frame.selRow);
    append(key, frame.selCol);
    const Destinations& d = frame.destinations;
    append(key, d.count);
    append(key, d.mover);
    for (int i = 0; i < d.count && i < BOARD_SQUARES; ++i) {
        append(key, d.rows[i]);
        append(key, d.cols[i]);
    }
    appendMove(key, frame.move, true);
    appendMove(key, frame.companion, false);  // the castling rook
    appendMove(key, frame.dragged, false);
    const SquareMarks& s = frame.marks;
    append(key, s.lastMove);
    append(key, s.fromRow);
    append(key, s.fromCol);
    append(key, s.toRow);
    append(key, s.toCol);
    append(key, s.checkRow);
    append(key, s.checkCol);
    append(key, frame.drawShadows);
    append(key, frame.drawLabels);
    append(key, frame.drawCoordinates);
    append(key, frame.perPixel);
    return key;
}

SceneCache::~SceneCache() {
    if (texture_) glDeleteTextures(1, &texture_);
}

bool SceneCache::showKept(const FrameView& frame) {
    std::vector<unsigned char> key = sceneKey(frame);
    if (key != key_) {
        key_ = std::move(key);
        repeated_ = false;
        // The texture itself stays allocated for the next copy; only its content is out of date.
        kept_ = false;
        return false;
    }
    repeated_ = true;
    if (!kept_) return false;
    drawPicture();
    return true;
}

void SceneCache::drawPicture() const {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glViewport(x_, y_, width_, height_);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Replace mode shows the texels as they are, whatever the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    {
        ViewportAsUnitSquare unitSquare;
        screenFillingQuad(1);
    }
    glPopAttrib();
}

void SceneCache::keepIfStill() {
    // Without textures of any size the picture cannot be kept whole.
    if (!repeated_ || !GLEW_ARB_texture_non_power_of_two) return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return;
    if (!texture_) glGenTextures(1, &texture_);
    // From the buffer being drawn, the window's read buffer by default.
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // GL's default minifying filter needs mipmaps, which this texture lacks; left at that, it
    // would be incomplete and the picture would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A new size needs new storage; at the same size the pixels go into the storage already there.
    if (viewport[2] != width_ || viewport[3] != height_) {
        x_ = viewport[0];
        y_ = viewport[1];
        width_ = viewport[2];
        height_ = viewport[3];
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport[0], viewport[1], width_, height_, 0);
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], width_, height_);
    }
    glPopAttrib();
    kept_ = true;
}
