/*
 * Keeps one process-wide, mutex-guarded table of class names and factories; registration adds to
 * it, and createShape looks a factory up and then calls it.
 */
#include "model/shape_registry.h"

#include "model/shape.h"

#include <mutex>

namespace vellora {

namespace {

std::unique_ptr<Shape> createBaseShape() { return std::make_unique<Shape>(); }

struct Registry {
    std::mutex mutex;
    std::vector<ShapeClassHolder> holders{{"TdtpShape", &createBaseShape}};
};

Registry &registry()
{
    // Built on first use, so registrations made during start-up find it whatever the order of
    // initialisation.
    static Registry r;
    return r;
}

} // namespace

void registerShapeClass(std::string_view className, ShapeFactory create)
{
    if (!create)
        return;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto &h : r.holders)
        if (h.className == className)
            return;
    r.holders.push_back({std::string(className), create});
}

ShapeFactory findShapeClass(std::string_view className)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto &h : r.holders)
        if (h.className == className)
            return h.create;
    return &createBaseShape;
}

// The factory runs after findShapeClass has released the mutex, so a constructor may use the
// registry without locking it twice.
std::unique_ptr<Shape> createShape(std::string_view className) { return findShapeClass(className)(); }

std::vector<std::string> registeredShapeClasses()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (const auto &h : r.holders)
        out.push_back(h.className);
    return out;
}

} // namespace vellora
