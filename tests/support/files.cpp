/*
 * Reads and writes whole files as unchanged bytes and turns failures into exceptions that name the
 * path. The byte-vector versions go through the text versions, so the checks live in one place.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vellora::test {

std::string readFileText(const std::filesystem::path &path)
{
    // A folder opens like a file and then reads as nothing.
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path))
        throw std::runtime_error("cannot open " + path.string() + " for reading");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path &path)
{
    const std::string bytes = readFileText(path);
    // Converting char to an unsigned byte keeps the bit pattern, so 0xFF arrives as 255 even where
    // char is signed.
    return {bytes.begin(), bytes.end()};
}

void writeFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Buffered bytes may reach the file only on closing, so the state is tested afterwards to
    // catch a failed flush.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    writeFile(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

} // namespace vellora::test
