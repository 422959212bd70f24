#!/usr/bin/python3
"""Prints where a control of the game is on the screen, found in the accessibility tree.

Usage: locate.py PID WINDOW CONTROL. Waits until a window titled WINDOW of the game of process PID
shows a control (a button, a menu title) named CONTROL, and prints the screen position of its
middle as "X Y", for xdotool to click: a font or style that moves the control moves the click.
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from access import descendants, fail, find_app, wait_for  # noqa: E402


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def middle(app, window, control):
    for top in app:
        if top is None or top.name != window:
            continue
        for found in descendants(top, lambda a: a.name == control and showing(a)):
            x, y, width, height = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if width > 0 and height > 0:
                return f"{x + width // 2} {y + height // 2}"
    return None


def main():
    pid, window, control = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    app = wait_for("the game on the accessibility bus", lambda: find_app(pid))
    print(wait_for(f'"{control}" in "{window}"', lambda: middle(app, window, control)))


if __name__ == "__main__":
    main()
