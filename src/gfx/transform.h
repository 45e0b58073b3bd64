#pragma once

#include "base/geometry.h"

#include <cstddef>
#include <memory>

namespace vellora {

// A point transform. Samplers keep their own inverted copy, made through clone(), so a
// transform of any kind can drive them.
class Transform {
public:
    virtual ~Transform() = default;

    // Copies what the source holds that this kind understands; the base copies nothing.
    virtual void assign(const Transform &source);
    // A new transform of this one's own kind holding the same values.
    [[nodiscard]] virtual std::unique_ptr<Transform> clone() const = 0;
    virtual bool isAffine() const { return false; }
    virtual void invert() = 0;
    [[nodiscard]] virtual DocPoint transformPoint(DocPoint p) const = 0;

    // Maps the points in place, first to last.
    void transformPoints(DocPoint *points, std::size_t count) const;
};

// X' = m11*X + m21*Y + dx, Y' = m12*X + m22*Y + dy; every new operation applies after the
// ones already in the matrix.
class AffineTransform final : public Transform {
public:
    struct Matrix {
        double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
        friend constexpr bool operator==(const Matrix &, const Matrix &) = default;
    };

    AffineTransform() = default;
    explicit AffineTransform(const Matrix &m) : m_matrix(m) {}

    void assign(const Transform &source) override;
    [[nodiscard]] std::unique_ptr<Transform> clone() const override;
    bool isAffine() const override { return true; }
    // Replaces the matrix by its inverse; a singular matrix becomes all zeros, which maps
    // everything onto the origin (callers check isInvertible first).
    void invert() override;
    [[nodiscard]] DocPoint transformPoint(DocPoint p) const override;

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    // Degrees; a positive angle turns clockwise on screen (y points down). A non-zero
    // centre rotates about that point.
    void rotate(double angle, double cx = 0, double cy = 0);

    const Matrix &matrix() const { return m_matrix; }
    void setMatrix(const Matrix &m) { m_matrix = m; }
    [[nodiscard]] double determinant() const { return m_matrix.m11 * m_matrix.m22 - m_matrix.m12 * m_matrix.m21; }
    [[nodiscard]] bool isInvertible() const;

private:
    void multiply(const Matrix &op);

    Matrix m_matrix;
};

} // namespace vellora
