// Times the real program from its start to its main window on screen with its tiles painted:
// starts it in the current folder, polls the X display every millisecond for a viewable window of
// that process, and stops the clock once the centres of cells 1 and 16 show tiles 1 and 16 of
// ./skin as the cells draw them. Prints each run and the median in milliseconds.
// Usage: startup_probe RUNS PROGRAM

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The colour at the centre of a 69 x 69 cell showing tile n.
unsigned long CellCentre(int n)
{
    const QImage tile(QStringLiteral("skin/%1.bmp").arg(n));
    return tile.scaled(69, 69, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(34, 34) &
           0xffffff;
}

pid_t WindowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success &&
        data && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

unsigned long Pixel(Display *display, Window window, int x, int y)
{
    XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

// Whether a viewable window of process pid shows tiles 1 and 16 in cells 1 and 16.
bool Painted(Display *display, pid_t pid, unsigned long first, unsigned long blank)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    bool painted = false;
    for (unsigned int i = 0; i < count && !painted; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.height < 302 ||
            WindowPid(display, children[i]) != pid)
            continue;
        // No window manager: the window is the menu bar above the 281 x 302 client area.
        const int menu = attributes.height - 302;
        painted = Pixel(display, children[i], 35, menu + 35) == first &&
                  Pixel(display, children[i], 35 + 210, menu + 35 + 210) == blank;
    }
    if (children)
        XFree(children);
    return painted;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_probe RUNS PROGRAM\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 1;
    }
    // The program makes and drops windows while it starts: one gone between two requests is
    // no failure.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const unsigned long first = CellCentre(1);
    const unsigned long blank = CellCentre(16);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(argv[2], argv[2], static_cast<char *>(nullptr));
            _exit(127);
        }
        bool painted = false;
        while (!painted && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            painted = Painted(display, pid, first, blank);
            if (!painted)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!painted) {
            std::fprintf(stderr, "startup_probe: the window with its tiles did not appear\n");
            return 1;
        }
        times.push_back(elapsed.count());
        std::printf("run %d: %.1f ms\n", run + 1, elapsed.count());
    }
    std::sort(times.begin(), times.end());
    std::printf("median_ms %.1f\n", times[times.size() / 2]);
    XCloseDisplay(display);
    return 0;
}
