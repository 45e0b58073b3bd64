#pragma once

// What every target shares: the built-in kinds and formats are registered once before
// the first input, as every entry point of the application does.
#include "app/builtins.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vellora::registerBuiltins();
    return 0;
}

namespace vellora::fuzz {

inline std::string_view asText(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace vellora::fuzz
