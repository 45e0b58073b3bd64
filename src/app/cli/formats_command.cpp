/*
 * Prints one tab-separated line for each raster format in the global registry, showing its flags
 * both as a hexadecimal word and as capability names.
 */
#include "cli_command.h"

#include "raster/raster_registry.h"

#include <cstdio>
#include <ostream>

namespace vellora::cli {

namespace {

std::string capabilities(const RasterClassHolder &entry)
{
    const std::uint16_t flags = entry.flags;
    std::string text;
    // Puts the comma before a word only if one is already there, so the read and save bits
    // together give "read-stream,save".
    auto add = [&](std::uint16_t bit, const char *word) {
        if (!(flags & bit))
            return;
        if (!text.empty())
            text += ',';
        text += word;
    };
    add(rfReadStream, "read-stream");
    add(rfOpenFilter, "open");
    add(rfWriteStream, "write-stream");
    add(rfCanSave, "save");
    // Other formats carry the bit too, but only the bitmap reader acts on it.
    if (entry.className == "TdtpBmpFormat")
        add(rfBmpTransparentBottomLeft, "bottom-left-transparent");
    // The dash keeps the last column filled when none of the tested bits is set.
    return text.empty() ? "-" : text;
}

int runFormats(const std::vector<std::string> &args, std::ostream &out)
{
    if (!args.empty())
        throw UsageError{"unexpected argument '" + args.front() + "'"};
    for (const RasterClassHolder &e : RasterRegistry::global().entries()) {
        // A value such as 0x0005 takes six characters and a terminator, which fits the eight.
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%04X", unsigned(e.flags));
        out << e.className << "\t" << e.description << "\t" << e.extensions << "\t" << flags << "\t" << capabilities(e)
            << "\n";
    }
    return 0;
}

const CommandRegistration registration{
    {"formats", "", "list the raster formats in registration order: class, description, extensions, flags",
     runFormats}};

} // namespace

} // namespace vellora::cli
