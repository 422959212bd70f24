#include "solver/ShortestSolution.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace
{

// The cell (0 to 15) mirrored across the main diagonal, which keeps the blank's home.
constexpr int Mirrored(int cell)
{
    return cell % 4 * 4 + cell / 4;
}

// The cells next to each cell, and how many.
struct Neighbours {
    int Count = 0;
    int Cells[4] = {};
};
constexpr std::array<Neighbours, 16> MakeNeighbours()
{
    std::array<Neighbours, 16> all{};
    for (int c = 0; c < 16; ++c) {
        Neighbours &n = all[c];
        if (c >= 4)
            n.Cells[n.Count++] = c - 4;
        if (c % 4 != 0)
            n.Cells[n.Count++] = c - 1;
        if (c % 4 != 3)
            n.Cells[n.Count++] = c + 1;
        if (c < 12)
            n.Cells[n.Count++] = c + 4;
    }
    return all;
}
constexpr std::array<Neighbours, 16> NeighbourCells = MakeNeighbours();

// Where a tile's cell stands among the pattern groups' cells: its group and its place there.
struct Slot {
    int Group = 0;
    int Place = 0;
};
constexpr std::array<Slot, 16> MakeSlots()
{
    std::array<Slot, 16> bySlot{};
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < PatternTables::Groups[g].Size; ++i)
            bySlot[PatternTables::Groups[g].Tiles[i]] = {g, i};
    }
    return bySlot;
}
constexpr std::array<Slot, 16> Slots = MakeSlots();

// The search, depth first to a bound on the moves made plus the estimate, the bound raised to
// the least that went past it until a solution is found. Views 0 and 1 are the board and its
// mirror image: tile t in cell c there is tile Mirrored(t - 1) + 1 in cell Mirrored(c), whose
// goal is the mirror image of the solved board, the solved board again.
class Search
{
public:
    Search(const Cells &board, const PatternTables &tables, const std::atomic<bool> &cancel)
        : Tables(tables), Cancel(cancel)
    {
        for (int c = 0; c < 16; ++c) {
            const int tile = board[c + 1] == 16 ? 0 : board[c + 1];
            TileAt[c] = tile;
            if (tile == 0)
                Blank = c;
            else
                Place(tile, c);
        }
        for (int view = 0; view < 2; ++view) {
            for (int g = 0; g < 3; ++g) {
                Values[view][g] = Tables.Table(g)[PatternTables::PlacementIndex(
                    Cells[view][g], PatternTables::Groups[g].Size)];
                Sums[view] += Values[view][g];
            }
        }
    }

    std::optional<std::vector<int>> Run()
    {
        int bound = Estimate();
        if (bound == 0)
            return Path; // solved already: only the solved board has no tile away from home
        // Every move takes the blank one cell further or nearer its home, so a solution's length
        // has the parity of the blank's distance from home.
        const int parity = (3 - Blank / 4 + 3 - Blank % 4) % 2;
        for (;;) {
            if (bound % 2 != parity)
                ++bound;
            Next = INT_MAX;
            if (Deepen(0, bound, -1))
                return Path;
            if (Cancelled || Next == INT_MAX)
                return std::nullopt;
            bound = Next;
        }
    }

private:
    // Puts tile on cell in both views.
    void Place(int tile, int cell)
    {
        const Slot own = Slots[tile];
        Cells[0][own.Group][own.Place] = cell;
        const Slot mirrored = Slots[Mirrored(tile - 1) + 1];
        Cells[1][mirrored.Group][mirrored.Place] = Mirrored(cell);
    }
    // The entry of the slot's group's table in a view, with the slot's tile in cell there.
    const quint8 *Entry(int view, Slot slot, int cell)
    {
        int *cells = Cells[view][slot.Group];
        const int before = cells[slot.Place];
        cells[slot.Place] = cell;
        const quint8 *entry =
            Tables.Table(slot.Group) +
            PatternTables::PlacementIndex(cells, PatternTables::Groups[slot.Group].Size);
        cells[slot.Place] = before;
        return entry;
    }
    int Estimate() const { return std::max(Sums[0], Sums[1]); }

    // Whether a solution of at most bound moves in all follows the made moves, found in Path.
    bool Deepen(int made, int bound, int previous)
    {
        if ((++Visited & 0xFFF) == 0 && Cancel.load(std::memory_order_relaxed))
            Cancelled = true;
        if (Cancelled)
            return false;
        // The moves' table entries are all asked of the memory before any is used, so that
        // their fetches overlap: the tables are larger than the processor's caches.
        struct Child {
            int Cell, Tile;
            Slot Own, Mirrored;
            const quint8 *OwnEntry, *MirroredEntry;
            int Total; // moves made and estimated through it
        } children[4];
        int count = 0;
        const int from = Blank;
        const Neighbours &around = NeighbourCells[from];
        for (int n = 0; n < around.Count; ++n) {
            if (around.Cells[n] == previous)
                continue;
            Child &child = children[count++];
            child.Cell = around.Cells[n];
            child.Tile = TileAt[child.Cell];
            child.Own = Slots[child.Tile];
            child.Mirrored = Slots[Mirrored(child.Tile - 1) + 1];
            child.OwnEntry = Entry(0, child.Own, from);
            child.MirroredEntry = Entry(1, child.Mirrored, Mirrored(from));
            __builtin_prefetch(child.OwnEntry);
            __builtin_prefetch(child.MirroredEntry);
        }
        // The moves that stay within the bound, the nearest to the goal first: the last
        // round ends at its first solution.
        int order[4], kept = 0;
        for (int i = 0; i < count; ++i) {
            Child &child = children[i];
            // The mirror image's estimate is needed only where the board's own does not end
            // the way already.
            const int own = Sums[0] - Values[0][child.Own.Group] + *child.OwnEntry;
            child.Total = made + 1 + own;
            if (child.Total <= bound) {
                const int mirrored =
                    Sums[1] - Values[1][child.Mirrored.Group] + *child.MirroredEntry;
                child.Total = made + 1 + std::max(own, mirrored);
            }
            if (child.Total > bound) {
                Next = std::min(Next, child.Total);
                continue;
            }
            int k = kept++;
            for (; k > 0 && children[order[k - 1]].Total > child.Total; --k)
                order[k] = order[k - 1];
            order[k] = i;
        }
        for (int k = 0; k < kept; ++k) {
            const Child &child = children[order[k]];
            Path.push_back(child.Tile);
            if (child.Total == made + 1) // nothing left: solved
                return true;
            const int ownBefore = Values[0][child.Own.Group];
            const int mirroredBefore = Values[1][child.Mirrored.Group];
            Slide(child.Tile, child.Cell, from, *child.OwnEntry, *child.MirroredEntry);
            if (Deepen(made + 1, bound, from))
                return true;
            Slide(child.Tile, from, child.Cell, ownBefore, mirroredBefore);
            Path.pop_back();
        }
        return false;
    }
    // Moves tile from cell from into the blank at cell to, its groups' entries becoming own and
    // mirrored.
    void Slide(int tile, int from, int to, int own, int mirrored)
    {
        TileAt[to] = tile;
        TileAt[from] = 0;
        Blank = from;
        Place(tile, to);
        const Slot ownSlot = Slots[tile];
        Sums[0] += own - Values[0][ownSlot.Group];
        Values[0][ownSlot.Group] = own;
        const Slot mirroredSlot = Slots[Mirrored(tile - 1) + 1];
        Sums[1] += mirrored - Values[1][mirroredSlot.Group];
        Values[1][mirroredSlot.Group] = mirrored;
    }

    const PatternTables &Tables;
    const std::atomic<bool> &Cancel;
    int TileAt[16] = {}; // 0 is the blank
    int Blank = 15;
    int Cells[2][3][6] = {}; // by view and group, the cells of the group's tiles
    int Values[2][3] = {};   // by view and group, the group's table entry
    int Sums[2] = {};        // by view, the sum of its entries: its estimate
    std::vector<int> Path;
    int Next = INT_MAX;
    unsigned Visited = 0;
    bool Cancelled = false;
};

} // namespace

bool IsPosition(const Cells &board)
{
    unsigned seen = 0;
    for (int c = 1; c <= 16; ++c) {
        if (board[c] < 1 || board[c] > 16)
            return false;
        seen |= 1u << board[c];
    }
    return seen == 0x1FFFE;
}

bool IsSolvable(const Cells &board)
{
    if (!IsPosition(board))
        return false;
    // Each move swaps the blank with a tile: the order's parity changes with the parity of the
    // blank's distance from its home.
    int inversions = 0, blank = 0;
    for (int c = 1; c <= 16; ++c) {
        if (board[c] == 16)
            blank = c - 1;
        for (int d = c + 1; d <= 16; ++d)
            inversions += board[d] < board[c];
    }
    return inversions % 2 == (3 - blank / 4 + 3 - blank % 4) % 2;
}

std::optional<std::vector<int>> ShortestSolution(const Cells &board, const PatternTables &tables,
                                                 const std::atomic<bool> &cancel)
{
    if (!IsSolvable(board))
        throw std::invalid_argument("ShortestSolution: no solution");
    Search search(board, tables, cancel);
    return search.Run();
}
