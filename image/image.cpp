/*
 * Manages pixel storage that several images share through a heap counter, and pastes one image
 * into another. Construction starts the counter at 1, copying and assigning raise it, and release
 * gives a share back. Writing does not detach a shared copy, so a paste shows in each image on the
 * same storage.
 */
#include "image/image.h"

#include <cstddef>
#include <cstdio>

template <class T>
Image<T>::Image(int w, int h, int nc) : width(w), height(h), nchannels(nc) {
    if (w <= 0 || h <= 0 || nc < 0) return;
    refCount = new int(1);
    data = new T[std::size_t(w) * std::size_t(h) * std::size_t(nc)];
}

template <class T>
Image<T>::Image(const Image& other)
    : refCount(other.refCount), data(other.data), width(other.width), height(other.height),
      nchannels(other.nchannels) {
    if (refCount) ++*refCount;
}

template <class T>
Image<T>& Image<T>::operator=(const Image& other) {
    if (&other == this) return *this;
    // The self test above matters here: a sole owner assigned to itself would free its pixels
    // before copying them.
    release();
    refCount = other.refCount;
    data = other.data;
    width = other.width;
    height = other.height;
    nchannels = other.nchannels;
    if (refCount) ++*refCount;
    return *this;
}

template <class T>
Image<T>::~Image() {
    release();
    width = height = nchannels = 0;
}

template <class T>
void Image<T>::release() {
    if (refCount && --*refCount == 0) {
        delete refCount;
        delete[] data;
    }
    // A sharer that is not the last one forgets the pixels as well, so it can
    // never reach them after letting go.
    refCount = nullptr;
    data = nullptr;
}

template <class T>
void Image<T>::setSubimage(int x, int y, Image src) {
    if (src.nchannels != nchannels) {
        std::printf("illegal setSubimage call, nchannels not equal\n");
        return;
    }
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Tests the clamped position: with width 256, a src 64 wide fits at x = 192 and is refused at
    // 193.
    if (long(x) + src.width > width || long(y) + src.height > height) {
        std::printf("setSubimage is larger than image itself\n");
        return;
    }
    if (!src.data || !data) return;
    const std::size_t rowElems = std::size_t(src.width) * nchannels;
    for (int r = 0; r < src.height; ++r) {
        const T* from = src.data + std::size_t(r) * rowElems;
        // With width 4 and 3 channels, x = 1, y = 2 and r = 0 give element (2 * 4 + 1) * 3 = 27.
        T* to = data + (std::size_t(y + r) * width + x) * nchannels;
        for (std::size_t i = 0; i < rowElems; ++i) to[i] = from[i];
    }
}

template class Image<unsigned char>;
template class Image<unsigned short>;
template class Image<unsigned int>;
template class Image<float>;
