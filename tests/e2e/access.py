#!/usr/bin/python3
"""Plays the game through the accessibility tree alone, as a screen reader user would.

Usage: access.py PID. Finds the game of that process on the accessibility bus, checks the cells'
names on the solved board, presses F2 (xdotool), reads the new board from the cells' names, then
solves it with the cells' press actions only and checks the win picture. The status line must be
readable and announce its changes.
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from solve import KEYS, solve  # noqa: E402

BLANK = "Пустая клетка"
announced = []  # texts the status line announced


def fail(text):
    sys.exit(f"FAIL: {text}")


def wait_for(what, check, seconds=60):
    """Polls check() until it gives a true value, serving accessibility events meanwhile."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            result = check()
        except Exception:  # the tree changes under us while the program starts
            result = None
        if result:
            return result
        time.sleep(0.05)
    fail(f"timed out waiting for {what}")


def fresh(accessible):
    accessible.clear_cache()
    return accessible


def descendants(root, test):
    return pyatspi.findAllDescendants(root, test)


def find_app(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def tile_of(name):
    if name == BLANK:
        return 16
    if name.startswith("Фишка "):
        return int(name.split()[1])
    fail(f"a cell is named {name!r}")


def cells(frame):
    """The sixteen cells, by rows from the top left."""
    found = descendants(frame, lambda a: a.getRoleName() == "push button"
                        and (a.name == BLANK or a.name.startswith("Фишка ")))
    if len(found) != 16:
        return None
    position = {}
    for cell in found:
        x, y, _, _ = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        position[cell] = (y, x)
    return sorted(found, key=lambda cell: position[cell])


def board(grid):
    return [tile_of(fresh(cell).name) for cell in grid]


def press(cell):
    action = cell.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        fail(f"{cell.name} has no press action, only {names}")
    action.doAction(names.index("press"))


def main():
    pid = int(sys.argv[1])
    app = wait_for("the game on the accessibility bus", lambda: find_app(pid))
    frame = wait_for("the main window", lambda: next(
        (w for w in app if w.getRoleName() == "frame" and w.name == "Сдвигунки"), None))
    grid = wait_for("sixteen named cells", lambda: cells(frame))
    if board(grid) != list(range(1, 17)):
        fail(f"the solved board reads {board(grid)}")

    status = wait_for("the status line", lambda: next(iter(descendants(
        frame, lambda a: a.getRoleName() == "label"
        and a.parent.getRoleName() == "status bar")), None))

    # A live text tells of each new text of its own accord, as a change of its name, and the
    # screen reader reads the name then.
    def on_change(event):
        if event.source == status:
            announced.append(fresh(status).name)
    pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-name")

    subprocess.run(["xdotool", "key", "F2"], check=True)
    cells_now = wait_for("a shuffled board", lambda: (lambda b: b != list(range(1, 17)) and b)(
        board(grid)))
    if sorted(cells_now) != list(range(1, 17)):
        fail(f"the new board is not the sixteen tiles: {cells_now}")

    keys = solve(tuple(cells_now))
    print(f"solving in {len(keys)} presses")
    for key in keys:
        blank = cells_now.index(16)
        target = blank + KEYS[key]
        press(grid[target])
        wait_for(f"cell {target + 1} to become the blank",
                 lambda: fresh(grid[target]).name == BLANK)
        if fresh(grid[blank]).name != f"Фишка {cells_now[target]}":
            fail(f"cell {blank + 1} reads {grid[blank].name} after the move")
        cells_now[blank], cells_now[target] = cells_now[target], cells_now[blank]

    picture = wait_for("the win picture", lambda: next(iter(descendants(
        frame, lambda a: a.name == "Игра окончена" and a.getState().contains(
            pyatspi.STATE_SHOWING))), None))
    if picture.getRoleName() != "image":
        fail(f"the win picture's role is {picture.getRoleName()}")
    final = f"Количество ходов: {len(keys)}"
    wait_for("the final status line to be announced",
             lambda: any(text.endswith(final) for text in announced))
    if not fresh(status).name.endswith(final):
        fail(f"the status line reads {status.name}")
    print("access: the game was solved through accessibility actions")


if __name__ == "__main__":
    main()
