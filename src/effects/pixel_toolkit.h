#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <vector>

namespace vellora {

// The integer pixel operations behind shadows, frames, gradients, textures and masks.
// Alpha travels as cells of alpha x 256 so that box passes keep sub-level precision
// without floating point.
using CellBuffer = std::vector<std::int32_t>;

// Cells are held below this so that running sums never overflow and a hostile factor
// (a huge intensity) saturates instead of wrapping.
constexpr std::int32_t kMaxCell = 1 << 24;

// cells[i] = round(alpha(src[i]) x 256 x factor), ties to even, limited to 0..kMaxCell; a
// factor that is not a number counts as 0.
void alphaMap(const Bitmap32 &src, CellBuffer &cells, float factor);

// Moves every cell s places towards the end (s > 0) or |s| places towards the start
// (s < 0) of the buffer as one linear array, filling with 0. A shift of the whole buffer
// or more empties it: what moved out is gone.
void linearShift(CellBuffer &cells, std::int64_t s);

// One running-sum pass: y[k] = (x[k + a - b + 1] + ... + x[k + a]) div b over the n
// cells as one array, cells outside counting 0. Nothing when n < b or b < 1.
void boxPass(const std::int32_t *x, std::int32_t *y, std::int64_t n, std::int32_t b, std::int32_t a);

// The pass of boxPass along the columns of an h x w buffer, as if it were transposed into
// one linear array of columns joined end to end, without transposing: y is in the
// buffer's own layout.
void boxPassColumns(const std::int32_t *x, std::int32_t *y, int w, int h, std::int32_t b, std::int32_t a);

// dst (w rows of h) = src (h rows of w) transposed.
void transposeCells(const std::int32_t *src, std::int32_t *dst, int w, int h);

// The shadow blur: four box passes along the rows and four along the columns (through
// transposition), approximating a Gaussian of the radius in pixels. Radii that round
// below 2 do nothing. The cost does not depend on the radius.
void boxBlur(CellBuffer &cells, int w, int h, double radius);

// boxBlur computed pass by pass over whole buffers with transpositions: slower, kept as
// the reference the fused sweeps are tested against.
void boxBlurReference(CellBuffer &cells, int w, int h, double radius);

// The feather blur: one box pass per direction with an odd window of about the radius.
void singleBoxBlur(CellBuffer &cells, int w, int h, double radius);

// The whole shadow on w: the alpha map with the factor, the linear shift, boxBlur of the
// radius, then w merged over the cells colourized in rgb. Equal to those steps one after
// the other (alphaMap, linearShift, boxBlur, mergeOverColorized), in one sweep.
void castShadow(Bitmap32 &w, float intensity, std::int64_t shift, double radius, Color32 rgb);

// The feather mask's map of an alpha map (w x h bytes): cells of alpha x 256, singleBoxBlur
// of the radius, back to alpha, then every level v becomes max(0, 2v - 255).
void featherMap(const std::uint8_t *alpha, int w, int h, double radius, std::uint8_t *map);

// Cells above 255 become min(v, 65280) >> 8 of alpha in the colour (RGB of rgb), the
// others transparent black.
void colorize(const CellBuffer &cells, Bitmap32 &dst, Color32 rgb);

// The same into an alpha byte map.
void cellsToAlpha(const CellBuffer &cells, std::vector<std::uint8_t> &map);

// Every pixel of w becomes Merge(F = w's pixel, B = back's pixel, M = 255): w laid over what
// an effect painted behind it. back is overwritten (it receives the result first).
void mergeOverBack(Bitmap32 &w, Bitmap32 &back);

// The same with the back being the colourized cells, made a row at a time so no second
// full-size bitmap is needed.
void mergeOverColorized(Bitmap32 &w, const CellBuffer &cells, Color32 rgb);

// Working memory of the pass, kept between passes so the buffers of one size are
// allocated (and faulted in) once, not on every draw. One set per thread.
CellBuffer &scratchCells(int which);
std::vector<std::uint8_t> &scratchBytes(int which);
// A bitmap of the size, cleared to transparent black, from the same kind of store.
Bitmap32 &scratchBitmap(int which, int width, int height);

} // namespace vellora
