// Shortest solutions of the positions on standard input, one a line: the tiles of cells 1 to 16
// in order, the blank as 16. For each it prints the length, the tile the first move slides (0
// when the position is solved) and the milliseconds the search took. A line that is no position,
// or one without a solution, ends the run with a message and status 1.
#include "platform/PlatformError.h"
#include "solver/PatternTables.h"
#include "solver/ShortestSolution.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: solve_positions TABLES < POSITIONS\n");
        return 2;
    }
    std::optional<PatternTables> tables;
    try {
        tables = PatternTables::Read(QString::fromLocal8Bit(argv[1]));
    } catch (const EPlatformError &failure) {
        std::fprintf(stderr, "solve_positions: %s\n", failure.what());
        return 1;
    }
    const std::atomic<bool> never(false);
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        std::istringstream fields(line);
        Cells board{};
        int cell = 1;
        for (std::string field; cell <= 17 && fields >> field; ++cell) {
            std::size_t end = 0;
            int tile = 0;
            try {
                tile = std::stoi(field, &end);
            } catch (const std::exception &) {
            }
            if (cell == 17 || end != field.size() || tile < 1 || tile > 16) {
                cell = 0;
                break;
            }
            board[cell] = quint8(tile);
        }
        if (cell != 17 || !IsPosition(board)) {
            std::fprintf(stderr,
                         "solve_positions: line %d is not sixteen tiles 1 to 16, each once: %s\n",
                         number, line.c_str());
            return 1;
        }
        if (!IsSolvable(board)) {
            std::fprintf(stderr, "solve_positions: line %d has no solution: %s\n", number,
                         line.c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int> tiles = *ShortestSolution(board, *tables, never);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%zu %d %.3f\n", tiles.size(), tiles.empty() ? 0 : tiles.front(), took.count());
        std::fflush(stdout);
    }
    return 0;
}
