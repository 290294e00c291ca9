// Any byte string given to the PNG reader: it either fails cleanly or yields
// an image whose size matches its storage.
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string path = writeFuzzInput("png", data, size);
    Image<unsigned char> img;
    if (img.readPNG(path.c_str())) {
        if (img.nchannels < 1 || img.nchannels > 4 || img.width <= 0 || img.height <= 0) std::abort();
        // Touch every element so that a short allocation shows up.
        unsigned sum = 0;
        const size_t n = size_t(img.width) * img.height * img.nchannels;
        for (size_t i = 0; i < n; ++i) sum += img.data[i];
        if (sum == 0xdeadbeef) std::abort();
    }
    return 0;
}
