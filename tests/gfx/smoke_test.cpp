/*
 * Checks that a 2x2 bitmap can be built and reports its width.
 */
#include "gfx/bitmap32.h"

#include <gtest/gtest.h>

TEST(Smoke, builds) { EXPECT_EQ(vellora::Bitmap32(2, 2).width(), 2); }
