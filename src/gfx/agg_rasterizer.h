#pragma once

// The scan-line rasteriser every fill goes through. Include this instead of AGG's own
// header: it declares the cell sort below, which every user must see before using the
// rasteriser.
#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_scanline_aa_nogamma.h>

namespace agg {

// Orders a rasteriser's cells by row, then by column within each row, for the sweep.
template <>
void rasterizer_cells_aa<cell_aa>::sort_cells();

} // namespace agg

#include <agg_rasterizer_scanline_aa.h>
