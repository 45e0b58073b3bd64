/*
 * Loads the content first, then sets the stored name from path text alone, with forward slashes.
 */
#include "app/samples/shipped_files.h"

#include "model/resources/resource.h"

#include <filesystem>

namespace vellora {

void loadShipped(Resource &resource, const std::string &resourcesDir, const std::string &file)
{
    resource.loadFromFile(file);
    const std::filesystem::path relative = std::filesystem::path(file).lexically_normal().lexically_relative(
        std::filesystem::path(resourcesDir).lexically_normal());
    // An empty result means no common root; a leading ".." means the file lies outside.
    const bool inside = !relative.empty() && *relative.begin() != "..";
    resource.setFileName((inside ? relative : std::filesystem::path(file).filename()).generic_string());
}

} // namespace vellora
