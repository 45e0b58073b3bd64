#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Shape;

using ShapeFactory = std::unique_ptr<Shape> (*)();

// One registered shape class: its filed name and how to make an empty instance.
struct ShapeClassHolder {
    std::string className;
    ShapeFactory create = nullptr;
};

// Adds a class unless one of that name is already registered. Modules call this at
// start-up (explicitly: registration objects in a static library would be dropped).
void registerShapeClass(std::string_view className, ShapeFactory create);

// A kind that names its class in a static kClassName is registered without making one,
// for kinds that are costly to make: a picture frame lays out its placeholder texts, which
// opens the font library, and a program that draws no text should not pay for that at start.
template <class T>
void registerShapeClass()
{
    auto create = [] { return std::unique_ptr<Shape>(new T()); };
    if constexpr (requires { std::string_view(T::kClassName); })
        registerShapeClass(std::string_view(T::kClassName), create);
    else
        registerShapeClass(T().className(), create);
}

// The class whose name equals className exactly (case-sensitive); the base shape when
// none does, so an unknown class loads as a plain shape.
[[nodiscard]] ShapeFactory findShapeClass(std::string_view className);
[[nodiscard]] std::unique_ptr<Shape> createShape(std::string_view className);

std::vector<std::string> registeredShapeClasses();

// Registers the kinds the model itself defines ("TdtpEffectShape", "TdtpPage"), so an
// element of those classes keeps its class (and its effects) through a load.
void registerModelKinds();

} // namespace vellora
