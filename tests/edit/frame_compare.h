#pragma once

#include "gfx/bitmap32.h"

#include <cstdlib>

namespace vellora::test {

// Pixels of two frames of one size whose channels differ by more than `levels`. A view
// redraws changed areas from a clip of their own, whose anti-aliased edges may round a few
// levels apart from a whole-page drawing; a handle or shape left behind differs by far more.
inline int pixelsApart(const Bitmap32 &a, const Bitmap32 &b, int levels = 8)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > levels) {
                    ++differing;
                    break;
                }
        }
    return differing;
}

} // namespace vellora::test
