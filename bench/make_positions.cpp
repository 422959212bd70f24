// Positions for solve_positions, one a line: COUNT new games as the game shuffles them, or COUNT
// positions drawn at random among all that can be solved, from fixed seeds, the same each run.
#include "game/BoardModel.h"
#include "solver/ShortestSolution.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool shuffled = argc == 3 && std::strcmp(argv[1], "shuffled") == 0;
    if (argc != 3 || (!shuffled && std::strcmp(argv[1], "random") != 0) || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: make_positions shuffled|random COUNT\n");
        return 2;
    }
    std::mt19937 random(shuffled ? 1 : 2);
    for (int n = std::atoi(argv[2]); n > 0; --n) {
        BoardModel model;
        if (shuffled) {
            for (Move move : BoardModel::DrawShuffle(random)) {
                if (model.SourceCell(move) != 0)
                    model.Commit(move);
            }
        } else {
            do
                std::shuffle(model.Board.begin() + 1, model.Board.end(), random);
            while (!IsSolvable(model.Board));
        }
        for (int c = 1; c <= 16; ++c)
            std::printf("%d%c", model.Board[c], c < 16 ? ' ' : '\n');
    }
    return 0;
}
