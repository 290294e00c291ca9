#include <gtest/gtest.h>
#include "chess/ai.h"
TEST(X, Y) {}
