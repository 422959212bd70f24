#!/usr/bin/env python3
"""Prints arrow keys that solve a 15-puzzle board, for the end-to-end runs.

The board is sixteen numbers on the command line, cell by cell from the top left, 16 being the
blank. An arrow key slides the tile on the far side of the blank in the arrow's direction, so the
blank moves the other way. Weighted A* finds a short, not shortest, solution quickly.
"""
import heapq
import sys

# Key name -> how the blank's cell changes.
KEYS = {"Left": 1, "Right": -1, "Up": 4, "Down": -4}


def neighbours(board):
    blank = board.index(16)
    row, column = divmod(blank, 4)
    for key, step in KEYS.items():
        target = blank + step
        if not 0 <= target < 16:
            continue
        if abs(step) == 1 and target // 4 != row:
            continue
        moved = list(board)
        moved[blank], moved[target] = moved[target], moved[blank]
        yield key, tuple(moved)


def distance(board):
    total = 0
    for cell, tile in enumerate(board):
        if tile != 16:
            total += abs(cell // 4 - (tile - 1) // 4) + abs(cell % 4 - (tile - 1) % 4)
    return total


def solve(board):
    goal = tuple(range(1, 17))
    queue = [(0, 0, board)]
    came_from = {board: None}
    cost = {board: 0}
    while queue:
        _, steps, current = heapq.heappop(queue)
        if current == goal:
            keys = []
            while came_from[current]:
                key, current = came_from[current]
                keys.append(key)
            return keys[::-1]
        for key, following in neighbours(current):
            if following not in cost or steps + 1 < cost[following]:
                cost[following] = steps + 1
                came_from[following] = (key, current)
                heapq.heappush(queue, (steps + 1 + 3 * distance(following), steps + 1, following))
    raise SystemExit("this board cannot be solved")


if __name__ == "__main__":
    print(" ".join(solve(tuple(int(n) for n in sys.argv[1:17]))))
