// The cell sort of AGG's rasteriser, with the sort within each row taking the shape of its
// cells into account. The cells of a row arrive as runs, one per edge crossing the row, each
// already ordered by column (rising or falling with the edge). Turning the falling runs round
// and sorting only what is still out of order costs far less than sorting every row from
// scratch, and cells of one column may come in any order: the sweep adds them up.
#include "gfx/agg_rasterizer.h"

#include <algorithm>
#include <limits>

namespace {

void sortRow(agg::cell_aa **cells, unsigned n)
{
    if (n < 2)
        return;
    for (unsigned a = 0; a < n;) {
        unsigned b = a + 1;
        if (b < n && cells[b]->x < cells[a]->x) {
            while (b < n && cells[b]->x <= cells[b - 1]->x)
                ++b;
            std::reverse(cells + a, cells + b);
        } else {
            while (b < n && cells[b]->x >= cells[b - 1]->x)
                ++b;
        }
        a = b;
    }
    const auto byColumn = [](const agg::cell_aa *p, const agg::cell_aa *q) { return p->x < q->x; };
    if (std::is_sorted(cells, cells + n, byColumn))
        return;
    if (n <= 16) {
        for (unsigned a = 1; a < n; ++a) {
            agg::cell_aa *v = cells[a];
            unsigned b = a;
            for (; b > 0 && cells[b - 1]->x > v->x; --b)
                cells[b] = cells[b - 1];
            cells[b] = v;
        }
        return;
    }
    std::sort(cells, cells + n, byColumn);
}

} // namespace

namespace agg {

template <>
void rasterizer_cells_aa<cell_aa>::sort_cells()
{
    if (m_sorted)
        return;
    add_curr_cell();
    m_curr_cell.x = std::numeric_limits<int>::max();
    m_curr_cell.y = std::numeric_limits<int>::max();
    m_curr_cell.cover = 0;
    m_curr_cell.area = 0;
    if (m_num_cells == 0)
        return;

    m_sorted_cells.allocate(m_num_cells, 16);
    m_sorted_y.allocate(m_max_y - m_min_y + 1, 16);
    m_sorted_y.zero();

    // Count the cells of each row, turn the counts into starts, then place the cells.
    auto forEachCell = [this](auto visit) {
        cell_type **block = m_cells;
        unsigned left = m_num_cells;
        while (left) {
            cell_type *cell = *block++;
            unsigned n = left > cell_block_size ? unsigned(cell_block_size) : left;
            left -= n;
            for (; n; --n, ++cell)
                visit(cell);
        }
    };
    forEachCell([this](cell_type *cell) { m_sorted_y[cell->y - m_min_y].start++; });
    unsigned start = 0;
    for (unsigned i = 0; i < m_sorted_y.size(); ++i) {
        const unsigned count = m_sorted_y[i].start;
        m_sorted_y[i].start = start;
        start += count;
    }
    forEachCell([this](cell_type *cell) {
        sorted_y &row = m_sorted_y[cell->y - m_min_y];
        m_sorted_cells[row.start + row.num] = cell;
        ++row.num;
    });
    for (unsigned i = 0; i < m_sorted_y.size(); ++i) {
        const sorted_y &row = m_sorted_y[i];
        sortRow(m_sorted_cells.data() + row.start, row.num);
    }
    m_sorted = true;
}

} // namespace agg
