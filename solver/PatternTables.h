#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <vector>

// The number of placements of count tiles on the sixteen cells.
constexpr std::size_t Placements(int count)
{
    std::size_t n = 1;
    for (int i = 0; i < count; ++i)
        n *= 16 - i;
    return n;
}

// Additive pattern databases of the 15 puzzle: the fifteen tiles split into three groups, and for
// each group a table that holds, for every placement of its tiles, the fewest moves of those
// tiles that bring them all home, the other tiles' moves costing nothing. Since no move slides
// tiles of two groups, the three sums never overestimate the moves left, and a search guided by
// them finds the shortest solution. Cells are numbered 0 to 15 here, in rows from the top left;
// tile t is home in cell t - 1 and the blank in cell 15.
class PatternTables
{
public:
    struct Group {
        int Size;
        std::array<int, 6> Tiles; // the first Size of them, in the order of a placement's cells
    };
    // Two groups of six (the left and the right two columns of the top three rows) and the bottom
    // row's three.
    static constexpr std::array<Group, 3> Groups = {{
        {6, {1, 2, 5, 6, 9, 10}},
        {6, {3, 4, 7, 8, 11, 12}},
        {3, {13, 14, 15, 0, 0, 0}},
    }};
    // Where a placement stands in its group's table: cells[i] is the cell of the group's tile i.
    static std::size_t PlacementIndex(const int *cells, int count)
    {
        // Each cell counted among those its predecessors left free; comparisons are cheaper
        // than a population count on processors where the compiler may not assume one.
        std::size_t index = 0;
        for (int i = 0; i < count; ++i) {
            int free = cells[i];
            for (int j = 0; j < i; ++j)
                free -= cells[j] < cells[i];
            index = index * (16 - i) + free;
        }
        return index;
    }

    // The tables worked out by breadth-first search from the solved board (seconds, with the
    // compiler's optimisation).
    static PatternTables Make();
    // The tables as Write left them. A file that is missing, cannot be read, or is not whole and
    // exactly as written (its size, its header and its checksum say) raises EPlatformError.
    static PatternTables Read(const QString &fileName);
    // Writes the tables, the file replaced at once or not at all; a failure raises EPlatformError.
    void Write(const QString &fileName) const;

    // Group g's table: by placement index, the fewest moves of its tiles from there.
    const quint8 *Table(int g) const { return Data.data() + Offsets[g]; }

private:
    static constexpr std::array<std::size_t, 3> Offsets = {
        0, Placements(Groups[0].Size), Placements(Groups[0].Size) + Placements(Groups[1].Size)};
    static constexpr std::size_t DataSize = Offsets[2] + Placements(Groups[2].Size);

    std::vector<quint8> Data; // the three tables one after the other
};
