// Writes the pattern tables of the shortest solutions into the file named on the command line.
#include "platform/PlatformError.h"
#include "solver/PatternTables.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables FILE\n");
        return 2;
    }
    try {
        PatternTables::Make().Write(QString::fromLocal8Bit(argv[1]));
    } catch (const EPlatformError &failure) {
        std::fprintf(stderr, "make_tables: %s\n", failure.what());
        return 1;
    }
    return 0;
}
