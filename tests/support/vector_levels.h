#pragma once

#include "gfx/cpu_features.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora::test {

const char *vectorLevelName(VectorLevel level);

// A test run once per kernel level (the parameter). A level this processor cannot run is
// skipped with the reason: capping to it would quietly run a narrower level's kernels, and
// the check would pass without having looked at the kernels it names.
class VectorLevelTest : public ::testing::TestWithParam<VectorLevel> {
protected:
    void SetUp() override;
};

// Names each instance after its level ("Avx2" rather than "1").
struct VectorLevelParamName {
    std::string operator()(const ::testing::TestParamInfo<VectorLevel> &info) const
    {
        return vectorLevelName(info.param);
    }
};

} // namespace vellora::test
