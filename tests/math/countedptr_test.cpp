/*
 * Follows a reference-counting handle through copying, assignment and release, reading its counter
 * directly and counting live objects to see when the target is destroyed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "math/countedptr.h"

namespace {

struct Tracked {
    // Goes up in the constructor and down in the destructor; the tests expect it to be back at 0
    // between them.
    static int alive;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

TEST(CountedPtr, LastReleaseDestroysTheObject) {
    {
        CountedPtr<Tracked> a(new Tracked);
        EXPECT_EQ(*a.count, 1);
        {
            CountedPtr<Tracked> b(a);
            EXPECT_EQ(*a.count, 2);
            EXPECT_EQ(b.object, a.object);
        }
        EXPECT_EQ(*a.count, 1);
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(CountedPtr, AssignmentReleasesTheOldObject) {
    CountedPtr<Tracked> a(new Tracked);
    CountedPtr<Tracked> b(new Tracked);
    EXPECT_EQ(Tracked::alive, 2);
    b = a;
    // b held the only reference to its first object, so the assignment must destroy that one
    // before sharing a's.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(*a.count, 2);
    CountedPtr<Tracked>& same = b;  // through a reference, as self-assignment happens in real code
    b = same;  // self-assignment changes nothing
    EXPECT_EQ(*a.count, 2);
}

TEST(CountedPtr, EmptyHandleHasItsOwnCounter) {
    CountedPtr<Tracked> a(new Tracked);
    CountedPtr<Tracked> b(a);
    CountedPtr<Tracked> empty;
    EXPECT_EQ(empty.object, nullptr);
    EXPECT_EQ(*empty.count, 1);
    b = empty;
    EXPECT_EQ(*a.count, 1);
    EXPECT_EQ(*b.count, 2);
}

// The forged count of 0 drops to -1 on release, which prints the message and exits with status 1.
// The block runs in a child process, so the test program survives.
TEST(CountedPtrDeathTest, CounterBelowZeroEndsTheProgram) {
    EXPECT_EXIT(
        {
            CountedPtr<Tracked> a(new Tracked);
            *a.count = 0;  // simulate a handle released once too often
            a.release();
        },
        ::testing::ExitedWithCode(1), "references less than 0:-1");
}

}  // namespace
