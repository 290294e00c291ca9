#pragma once
// The 3-D part of a frame kept as a picture. A running game redraws 33 times a
// second although the board, camera and lights mostly stand still; on a
// software renderer drawing the scene again costs many times more than
// showing a picture of it. So once a scene has been drawn twice alike, its
// picture is copied into a texture, and while the scene stays the same the
// frame shows that texture and draws only the head-up texts and widgets on
// top. Frames of a turning camera or a moving piece draw the scene as before
// and pay nothing extra.
#include <GL/glew.h>

#include <vector>

#include "render/frame.h"

// The fields of a frame that change its 3-D picture (everything but the
// head-up texts), as bytes to compare.
std::vector<unsigned char> sceneKey(const FrameView& frame);

class SceneCache {
public:
    SceneCache() = default;
    SceneCache(const SceneCache&) = delete;
    SceneCache& operator=(const SceneCache&) = delete;
    ~SceneCache();

    // Shows the kept picture when `frame` has the scene it was taken of and
    // returns true; otherwise returns false and the caller draws the scene.
    bool showKept(const FrameView& frame);
    // After the caller drew the scene of the frame just passed to showKept:
    // keeps its picture when that scene was the same as the frame before.
    void keepIfStill();

private:
    void drawPicture() const;

    std::vector<unsigned char> key_;  // the scene of the last frame
    bool repeated_ = false;           // the last frame's scene equals the one before
    bool kept_ = false;               // texture_ holds the picture of key_
    GLuint texture_ = 0;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;  // where the picture was taken
};
