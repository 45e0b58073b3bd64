#include "support/vector_levels.h"

namespace vellora::test {

const char *vectorLevelName(VectorLevel level)
{
    switch (level) {
    case VectorLevel::Baseline:
        return "Baseline";
    case VectorLevel::Avx2:
        return "Avx2";
    case VectorLevel::Avx512:
        return "Avx512";
    }
    return "Unknown";
}

void VectorLevelTest::SetUp()
{
    if (processorVectorLevel() < GetParam())
        GTEST_SKIP() << "this processor cannot run the " << vectorLevelName(GetParam()) << " kernels (it offers "
                     << vectorLevelName(processorVectorLevel()) << ")";
}

} // namespace vellora::test
