#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::test {

// Whole files in and out. A file that cannot be opened, read or written throws
// std::runtime_error naming it, so a test fails on the cause rather than on empty data.
std::string readFileText(const std::filesystem::path &path);
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, std::string_view bytes);
void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);

} // namespace vellora::test
