// The tables' breadth-first search, built optimised and without sanitizers in every build (see
// CMakeLists.txt).
#include "solver/PatternTables.h"

#include <bit>
#include <cstdint>

namespace
{

// The cells one move from any cell of area.
unsigned Spread(unsigned area)
{
    return (((area << 1) & 0xEEEE) | ((area >> 1) & 0x7777) | (area << 4) | (area >> 4)) & 0xFFFF;
}

// The cells of free the blank reaches from cell from, which is one of them.
unsigned Flood(int from, unsigned free)
{
    unsigned area = 1u << from;
    for (;;) {
        const unsigned grown = (area | Spread(area)) & free;
        if (grown == area)
            return area;
        area = grown;
    }
}

// One group's table. A state of the search is the group's tiles' cells and the area the blank
// can reach among the other cells without moving a tile of the group, named by its lowest cell:
// moves inside the area cost nothing, and each move of a group's tile into it costs one. A
// placement's entry is the distance of the first of its states reached.
std::vector<quint8> MakeTable(const PatternTables::Group &group)
{
    const int count = group.Size;
    const std::size_t placements = Placements(count);
    std::vector<quint8> table(placements, 0xFF);
    std::vector<std::uint64_t> seen((placements * 16 + 63) / 64);
    // A state packed four bits a cell: the tiles' cells, then the blank's area's lowest cell.
    std::vector<std::uint32_t> layer, next;
    const auto visit = [&](const int *cells, int blank, int distance) {
        const std::size_t index = PatternTables::PlacementIndex(cells, count);
        const std::size_t state = index * 16 + blank;
        if (seen[state / 64] & (std::uint64_t(1) << (state % 64)))
            return;
        seen[state / 64] |= std::uint64_t(1) << (state % 64);
        if (table[index] == 0xFF)
            table[index] = quint8(distance);
        std::uint32_t packed = 0;
        for (int i = 0; i < count; ++i)
            packed |= std::uint32_t(cells[i]) << (4 * i);
        next.push_back(packed | std::uint32_t(blank) << (4 * count));
    };

    int cells[6];
    unsigned taken = 0;
    for (int i = 0; i < count; ++i) {
        cells[i] = group.Tiles[i] - 1;
        taken |= 1u << cells[i];
    }
    visit(cells, std::countr_zero(Flood(15, ~taken & 0xFFFF)), 0);
    for (int distance = 1; !next.empty(); ++distance) {
        layer.swap(next);
        next.clear();
        for (const std::uint32_t packed : layer) {
            taken = 0;
            for (int i = 0; i < count; ++i) {
                cells[i] = (packed >> (4 * i)) & 15;
                taken |= 1u << cells[i];
            }
            const unsigned free = ~taken & 0xFFFF;
            const unsigned area = Flood((packed >> (4 * count)) & 15, free);
            for (int i = 0; i < count; ++i) {
                const int from = cells[i];
                for (unsigned to = Spread(1u << from) & area; to; to &= to - 1) {
                    cells[i] = std::countr_zero(to);
                    const unsigned moved = (free & ~(1u << cells[i])) | 1u << from;
                    visit(cells, std::countr_zero(Flood(from, moved)), distance);
                }
                cells[i] = from;
            }
        }
    }
    return table;
}

} // namespace

PatternTables PatternTables::Make()
{
    PatternTables tables;
    tables.Data.reserve(DataSize);
    for (const Group &group : Groups) {
        const std::vector<quint8> table = MakeTable(group);
        tables.Data.insert(tables.Data.end(), table.begin(), table.end());
    }
    return tables;
}
