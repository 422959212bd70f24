#pragma once

#include <optional>

// Reads the program's command line before the application object opens a display, so that
// --help and --version work without one. Qt's own options (-platform, -display, -style ...) pass
// untouched for the application object to take; given in the form -platform=offscreen, which Qt
// would pass over, they are refused, but for -style=, -stylesheet= and -qmljsdebugger=, which Qt
// takes. Prints the help, the version, what is wrong with the usage, or in one line why the game
// cannot start on the platform or display asked for (MissingDisplay), and returns the status to
// exit with; returns nothing when the game is to start.
std::optional<int> ReadCommandLine(int argc, char *argv[]);
