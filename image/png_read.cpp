// PNG decoding with libpng. Every sample comes out as one 8-bit element per
// channel: palettes become RGB, low-depth grey is widened, a transparency
// chunk becomes an alpha channel and 16-bit samples are cut to 8 bits.
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "image/image.h"

namespace {

constexpr int SIGNATURE_BYTES = 8;
// Far beyond any texture the game uploads; a header claiming more is taken
// for a damaged file rather than an allocation of many gigabytes.
constexpr png_uint_32 MAX_SIDE = 8192;
// libpng buffers a chunk it interprets whole; a damaged length must not turn
// into a huge allocation. Pixel data streams through and is not affected.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 1 << 20;

// Everything the decoder allocates lives here and not in locals of the
// function that calls setjmp, so nothing is lost when libpng jumps back.
struct PngRead {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    int width = 0;
    int height = 0;
    int nchannels = 0;

    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
        delete[] rows;
        delete[] pixels;
        if (file) std::fclose(file);
    }
};

void requestEightBitSamples(png_structp png, png_infop info, int bitDepth, int colorType) {
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
}

// Decodes the rest of the file after the signature; 0 when libpng gives up.
int decode(PngRead* r) {
    if (setjmp(png_jmpbuf(r->png))) return 0;

    std::printf("%% setting io\n");
    png_init_io(r->png, r->file);
    png_set_sig_bytes(r->png, SIGNATURE_BYTES);
    png_set_user_limits(r->png, MAX_SIDE, MAX_SIDE);
    png_set_chunk_malloc_max(r->png, MAX_CHUNK_BYTES);
    // Skip every chunk but IHDR, PLTE, tRNS, IDAT and IEND: text, profiles
    // and the like do not change the samples we ask for.
    png_set_keep_unknown_chunks(r->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(r->png, r->info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(r->png, r->info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    r->width = int(w);
    r->height = int(h);
    std::printf("%% width:%d height:%d\n", r->width, r->height);

    requestEightBitSamples(r->png, r->info, bitDepth, colorType);
    png_read_update_info(r->png, r->info);
    r->nchannels = png_get_channels(r->png, r->info);
    const std::size_t rowBytes = std::size_t(w) * std::size_t(r->nchannels);
    // The rows are laid out as width * nchannels bytes; anything else would
    // make libpng write past them.
    if (r->nchannels < 1 || r->nchannels > 4 || png_get_rowbytes(r->png, r->info) != rowBytes)
        return 0;

    std::printf("%% nchannels is %d\n", r->nchannels);
    r->pixels = new unsigned char[rowBytes * h];
    r->rows = new png_bytep[h];
    for (png_uint_32 y = 0; y < h; ++y) r->rows[y] = r->pixels + y * rowBytes;
    png_read_image(r->png, r->rows);
    png_read_end(r->png, r->endInfo);
    return 1;
}

}  // namespace

template <class T>
int Image<T>::readPNG(const char* path) {
    std::printf("%% reading png %s\n", path);
    PngRead r;
    r.file = std::fopen(path, "rb");
    if (!r.file) return 0;

    unsigned char signature[SIGNATURE_BYTES];
    if (std::fread(signature, 1, SIGNATURE_BYTES, r.file) != SIGNATURE_BYTES ||
        png_sig_cmp(signature, 0, SIGNATURE_BYTES) != 0)
        return 0;

    // The version string must be the one of the headers we were built with,
    // or libpng refuses to create the structure.
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!r.png) return 0;
    r.info = png_create_info_struct(r.png);
    r.endInfo = png_create_info_struct(r.png);
    if (!r.info || !r.endInfo) return 0;

    if (!decode(&r)) return 0;

    Image<T> decoded(r.width, r.height, r.nchannels);
    const std::size_t count = std::size_t(r.width) * r.height * r.nchannels;
    for (std::size_t i = 0; i < count; ++i) decoded.data[i] = T(r.pixels[i]);
    *this = decoded;
    return 1;
}

template class Image<unsigned char>;
template class Image<unsigned short>;
template class Image<unsigned int>;
template class Image<float>;
