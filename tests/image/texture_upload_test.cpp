/*
 * Checks the rounding of image sides to powers of two and the upload of an image as an OpenGL
 * texture. The fixture creates and binds a fresh texture before each test; initTexture then works
 * on whatever is bound, and the tests ask GL for the size, format, parameters and texels that
 * arrived. An upload may also replace the image's own pixels and size with the scaled ones, so
 * both sides are compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/image.h"
#include "tests/support/gl_context.h"

namespace {

using ByteImage = Image<unsigned char>;

TEST(CheckSize, PowerOfTwoNotBelowEachSide) {
    struct Case { int side, pow2; };
    // The result is the smallest power of two not below the side, with 1 for an empty side: 64
    // stays 64 and 65 becomes 128. The height of 3 gives 4 in every case.
    for (Case c : {Case{0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {100, 128}, {256, 256}}) {
        ByteImage img(c.side, 3, 1);
        int w = -1, h = -1;
        img.checkSize(0, &w, &h);
        EXPECT_EQ(w, c.pow2) << c.side;
        EXPECT_EQ(h, 4);
        EXPECT_EQ(img.width, c.side);  // resize 0 keeps the pixels
    }
}

class TextureUpload : public GlTest {
protected:
    GLuint tex = 0;
    void SetUp() override {
        GlTest::SetUp();
        glGenTextures(1, &tex);
        // Both the upload and the level queries address the current binding, so it has to stay in
        // place for the whole test.
        glBindTexture(GL_TEXTURE_2D, tex);
    }
    void TearDown() override { glDeleteTextures(1, &tex); }

    static int level0(GLenum what) {
        // Starts at -1, which is no valid size, so a query that writes nothing cannot pass for a
        // result.
        GLint v = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
        return v;
    }
};

TEST_F(TextureUpload, ScalesToPowerOfTwoSides) {
    struct Case { int w, h, nc, texW, texH; bool scaled; };
    // One texture serves all the cases, so each upload must replace the size left by the one
    // before. Where both sides are already powers of two, the pixel block must stay the same one.
    for (Case c : {Case{100, 60, 4, 128, 64, true}, {256, 256, 4, 256, 256, false},
                   {3, 1, 1, 4, 1, true}, {5, 3, 3, 8, 4, true}, {1, 1, 2, 1, 1, false}}) {
        ByteImage img(c.w, c.h, c.nc);
        for (int i = 0; i < c.w * c.h * c.nc; ++i) img.data[i] = 200;
        unsigned char* before = img.getDataPtr();
        img.initTexture(GL_MODULATE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(level0(GL_TEXTURE_WIDTH), c.texW);
        EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), c.texH);
        EXPECT_EQ(img.width, c.texW);
        EXPECT_EQ(img.height, c.texH);
        EXPECT_EQ(img.getDataPtr() != before, c.scaled);
        // Scaling a uniform image keeps it uniform.
        for (int i = 0; i < c.texW * c.texH * c.nc; ++i) ASSERT_EQ(img.data[i], 200) << i;
    }
}

TEST_F(TextureUpload, ParametersAndTexels) {
    ByteImage img(2, 2, 3);
    // The last texel has three different values, so swapped channels show up.
    const unsigned char texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
    for (int i = 0; i < 12; ++i) img.data[i] = texels[i];
    img.initTexture(GL_REPLACE);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::vector<unsigned char> back(12);
    // A row is 2 * 3 = 6 bytes. With the default alignment of 4, GL would step 8 bytes per row and
    // write past the 12 bytes of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], texels[i]) << i;  // row 0 is texture row 0

    GLint v = 0;
    const std::pair<GLenum, GLint> params[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP},
                                                 {GL_TEXTURE_WRAP_T, GL_CLAMP},
                                                 {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_MIN_FILTER, GL_LINEAR}};
    for (auto [name, want] : params) {
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        EXPECT_EQ(v, want) << name;
    }
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_REPLACE);
}

TEST_F(TextureUpload, ChannelCountPicksTheFormat) {
    // Indexed by channel count minus one.
    const GLenum formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    for (int nc = 1; nc <= 4; ++nc) {
        ByteImage img(4, 4, nc);
        for (int i = 0; i < 16 * nc; ++i) img.data[i] = 0;
        img.initTexture(GL_MODULATE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), int(formats[nc - 1])) << nc;
    }
}

TEST_F(TextureUpload, FloatImage) {
    // Only the width needs scaling here: 3 becomes 4, while 2 is already a power of two.
    Image<float> img(3, 2, 1);
    for (int i = 0; i < 6; ++i) img.data[i] = 0.5f;
    img.initTexture(GL_MODULATE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), 2);
}

TEST_F(TextureUpload, EmptyImageIsRejectedByGl) {
    ByteImage img;
    img.initTexture(GL_MODULATE);
    EXPECT_NE(glGetError(), GLenum(GL_NO_ERROR));
    // The texture never had a level 0 before the call, so a width of 0 shows that the rejected
    // upload defined none.
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 0);
}

}  // namespace
