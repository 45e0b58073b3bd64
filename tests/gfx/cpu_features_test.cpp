#include "gfx/cpu_features.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vellora;

namespace {

TEST(CpuFeatures, ScopedCapsNestAndPutTheOuterCapBack)
{
    ASSERT_EQ(vectorLevelCap(), VectorLevel::Avx512);
    {
        const ScopedCpuLevelCap outer(VectorLevel::Avx2);
        EXPECT_EQ(vectorLevel(), std::min(VectorLevel::Avx2, processorVectorLevel()));
        {
            const ScopedCpuLevelCap inner(VectorLevel::Baseline);
            EXPECT_EQ(vectorLevel(), VectorLevel::Baseline);
            EXPECT_FALSE(wideVectorsEnabled());
        }
        EXPECT_EQ(vectorLevelCap(), VectorLevel::Avx2); // the outer cap, not "no cap"
    }
    EXPECT_EQ(vectorLevelCap(), VectorLevel::Avx512);
    EXPECT_EQ(vectorLevel(), processorVectorLevel()); // a cap never lifts the level past the processor's
}

} // namespace
