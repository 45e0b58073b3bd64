/*
 * Maps document points through an affine matrix and builds that matrix up from simple steps.
 * Translating, scaling and rotating each form a small matrix and hand it to multiply, which puts
 * it after what is already there, so call order matters: moving by 10 and then scaling by 2 sends
 * x = 0 to 20, the other way round to 10. Inverting replaces the whole chain by its inverse.
 */
#include "gfx/transform.h"

#include <cmath>

namespace vellora {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
}

void Transform::assign(const Transform &) {}

void Transform::transformPoints(DocPoint *points, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        points[i] = transformPoint(points[i]);
}

void AffineTransform::assign(const Transform &source)
{
    if (auto affine = dynamic_cast<const AffineTransform *>(&source))
        m_matrix = affine->m_matrix;
    else
        Transform::assign(source);
}

std::unique_ptr<Transform> AffineTransform::clone() const { return std::make_unique<AffineTransform>(m_matrix); }

bool AffineTransform::isInvertible() const
{
    const double det = determinant();
    // A tiny non-zero determinant can still have an infinite reciprocal, and invert multiplies by
    // that reciprocal.
    return det != 0 && std::isfinite(det) && std::isfinite(1.0 / det);
}

void AffineTransform::invert()
{
    const Matrix &m = m_matrix;
    if (!isInvertible()) {
        m_matrix = Matrix{0, 0, 0, 0, 0, 0};
        return;
    }
    const double k = 1.0 / determinant();
    Matrix r;
    r.m11 = k * m.m22;
    r.m12 = -k * m.m12;
    r.m21 = -k * m.m21;
    r.m22 = k * m.m11;
    // Builds on the inverted cells above: x scaled by 2 and shifted by 10 gives m11 = 0.5 and dx =
    // -5, which takes 10 back to 0.
    r.dx = -m.dx * r.m11 - m.dy * r.m21;
    r.dy = -m.dx * r.m12 - m.dy * r.m22;
    m_matrix = r;
}

DocPoint AffineTransform::transformPoint(DocPoint p) const
{
    const long double x = p.x, y = p.y;
    const Matrix &m = m_matrix;
    return {float(m.m11 * x + m.m21 * y + m.dx), float(m.m12 * x + m.m22 * y + m.dy)};
}

void AffineTransform::multiply(const Matrix &op)
{
    // M := M * Op with row vectors: the new operation maps the output of the old ones.
    const Matrix &m = m_matrix;
    Matrix r;
    r.m11 = m.m11 * op.m11 + m.m12 * op.m21;
    r.m12 = m.m11 * op.m12 + m.m12 * op.m22;
    r.m21 = m.m21 * op.m11 + m.m22 * op.m21;
    r.m22 = m.m21 * op.m12 + m.m22 * op.m22;
    r.dx = m.dx * op.m11 + m.dy * op.m21 + op.dx;
    r.dy = m.dx * op.m12 + m.dy * op.m22 + op.dy;
    m_matrix = r;
}

void AffineTransform::translate(double dx, double dy) { multiply(Matrix{1, 0, 0, 1, dx, dy}); }

void AffineTransform::scale(double sx, double sy) { multiply(Matrix{sx, 0, 0, sy, 0, 0}); }

void AffineTransform::rotate(double angle, double cx, double cy)
{
    // The centre is moved to the origin, the turn applied, and the centre moved back.
    const bool centred = cx != 0 || cy != 0;
    if (centred)
        translate(-cx, -cy);
    const double a = angle * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    multiply(Matrix{c, s, -s, c, 0, 0});
    if (centred)
        translate(cx, cy);
}

} // namespace vellora
