// Upload of an image as a 2-D texture whose sides are powers of two.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "image/image.h"

namespace {

GLenum formatFor(int nchannels) {
    switch (nchannels) {
        case 1: return GL_LUMINANCE;
        case 2: return GL_LUMINANCE_ALPHA;
        case 3: return GL_RGB;
        case 4: return GL_RGBA;
        default: return 0;
    }
}

template <class T> GLenum glTypeFor() { std::printf("unhandled type\n"); return 0; }
template <> GLenum glTypeFor<unsigned char>() { return GL_UNSIGNED_BYTE; }
template <> GLenum glTypeFor<float>() { return GL_FLOAT; }
template <> GLenum glTypeFor<unsigned short>() { return GL_UNSIGNED_SHORT; }
template <> GLenum glTypeFor<unsigned int>() { return GL_UNSIGNED_INT; }

// The smallest power of two not below n, so an exact power stays (unlike
// nlpo2 of gl/glhelpers.h, which always steps up); 1 for n of 0 or 1, and
// at most 2^30.
int powerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n && p <= (1 << 29)) p <<= 1;
    return p;
}

}  // namespace

template <class T>
void Image<T>::checkSize(int resize, int* outW, int* outH) {
    const int w = powerOfTwoAtLeast(width);
    const int h = powerOfTwoAtLeast(height);
    if (outW) {
        *outW = w;
        if (outH) *outH = h;
    }
    if ((w == width && h == height) || !resize) return;
    // Without pixels or with a channel count GL has no format for there is
    // nothing to scale; the upload then fails in GL as it should.
    if (!data || formatFor(nchannels) == 0) return;

    Image<T> scaled(w, h, nchannels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLenum type = glTypeFor<T>();
    gluScaleImage(formatFor(nchannels), width, height, type, data, w, h, type, scaled.data);
    *this = scaled;
}

template <class T>
void Image<T>::initTexture(int envMode) {
    checkSize(1, nullptr, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = formatFor(nchannels);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, glTypeFor<T>(), data);
}

template class Image<unsigned char>;
template class Image<unsigned short>;
template class Image<unsigned int>;
template class Image<float>;
