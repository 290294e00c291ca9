#pragma once
// A width x height grid of interleaved channels. Copies share the pixels
// through a reference counter, so images are passed and returned by value.
//
// Channel ch of the pixel in column x of row y is
//     data[(y * width + x) * nchannels + ch]
// and row 0 is the first row in memory (the top row of a PNG, texture row 0).
//
// Instantiated for unsigned char, unsigned short, unsigned int and float.

template <class T>
class Image {
public:
    int* refCount = nullptr;
    T* data = nullptr;
    int width = 0;
    int height = 0;
    int nchannels = 0;

    // Allocates width * height * nchannels elements, left uninitialised; an
    // image with no pixels (a zero or negative side) has no storage.
    Image(int width = 0, int height = 0, int nchannels = 0);
    Image(const Image& other);
    Image& operator=(const Image& other);
    virtual ~Image();

    // Drops this image's share of the pixels; the last sharer frees them.
    void release();

    virtual T* getDataPtr() { return data; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // Copies all of src with its top-left pixel at column x, row y. Negative
    // coordinates count as 0; a src that does not fit or has another channel
    // count is refused with a message and nothing is copied.
    void setSubimage(int x, int y, Image src);

    // Replaces the image with the PNG file at path, as 8-bit samples with 1 to
    // 4 channels. Returns 1 on success; on failure returns 0 and the image
    // keeps its previous contents.
    int readPNG(const char* path);

    // Computes the power-of-two size not below the current one (1 for a side of
    // 0 or 1) into *outW/*outH when outW is given, and rescales the pixels to
    // it with GLU when resize is nonzero. Needs a GL context when rescaling.
    void checkSize(int resize, int* outW, int* outH);

    // Uploads into the texture bound to GL_TEXTURE_2D (rescaled to power-of-two
    // sides first), clamped and linearly filtered, without mipmaps.
    void initTexture(int envMode);
};
