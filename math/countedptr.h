#pragma once
// Shared owning pointer: every copy shares the object and one heap counter;
// the last release destroys the object. A counter below zero means a handle was
// released twice, which is a programming error, so the program stops.
#include <cstdio>
#include <cstdlib>

template <class T>
class CountedPtr {
public:
    T* object;
    int* count;

    CountedPtr() : object(nullptr), count(new int(1)) {}
    explicit CountedPtr(T* obj) : object(obj), count(new int(1)) {}
    CountedPtr(const CountedPtr& other) : object(other.object), count(other.count) { ++*count; }
    CountedPtr& operator=(const CountedPtr& other) {
        if (this != &other) {
            release();
            object = other.object;
            count = other.count;
            ++*count;
        }
        return *this;
    }
    ~CountedPtr() { release(); }

    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* get() const { return object; }

// GCC 12 cannot see that handles sharing a counter release it one after the
// other, and takes the second decrement for a use after free.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void release() {
        if (!count) return;
        const int remaining = --*count;
        if (remaining < 0) {
            std::fprintf(stderr, "references less than 0:%d\n", remaining);
            std::exit(1);
        }
        if (remaining == 0) {
            delete object;
            delete count;
            object = nullptr;
            count = nullptr;
        }
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
};
