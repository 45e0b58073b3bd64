#pragma once

#include "support/files.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include "model/resources/bitmap_resource.h"
#include "raster/image_filer.h"

#include <string>
#include <vector>

namespace vellora::test {

// A picture file written through the raster registry in the format its name says.
inline std::string pictureFile(const TempDir &dir, const std::string &name, const Bitmap32 &picture)
{
    const std::string path = dir.file(name);
    saveBitmapToFile(path, picture);
    return path;
}

// The decoded pixels of a resource, copied out under its lock.
inline Bitmap32 decodedCopy(BitmapResource &resource)
{
    ResourceLock lock(resource);
    const Bitmap32 *b = resource.bitmap();
    return b ? *b : Bitmap32();
}

inline bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace vellora::test
