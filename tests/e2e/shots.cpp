// A series of screenshots of an X window, taken as fast as the server gives them: prints the
// colours ("r,g,b", space-separated) at the given points of each shot that differs from the one
// before, until a shot reads UNTIL or COUNT shots have been taken. Prints the first shot at once,
// so that a caller can act once the series runs.
// Usage: shots WINDOW_ID COUNT UNTIL X,Y...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "Usage: %s WINDOW_ID COUNT UNTIL X,Y...\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const long count = std::strtol(argv[2], nullptr, 10);
    const std::string until = argv[3];
    std::vector<std::pair<int, int>> points;
    for (int i = 4; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) {
            std::fprintf(stderr, "Not a point: %s\n", argv[i]);
            return 2;
        }
        points.emplace_back(x, y);
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "No such window\n");
        return 1;
    }
    std::string last;
    for (long shot = 0; shot < count; ++shot) {
        XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                  AllPlanes, ZPixmap);
        if (!image) {
            std::fprintf(stderr, "No picture of the window\n");
            return 1;
        }
        std::string line;
        for (const auto &[x, y] : points) {
            const unsigned long pixel = XGetPixel(image, x, y);
            char colour[16];
            std::snprintf(colour, sizeof colour, "%lu,%lu,%lu", (pixel >> 16) & 0xff,
                          (pixel >> 8) & 0xff, pixel & 0xff);
            line += (line.empty() ? "" : " ") + std::string(colour);
        }
        XDestroyImage(image);
        if (line != last) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            last = line;
        }
        if (line == until)
            break;
    }
    XCloseDisplay(display);
    return 0;
}
